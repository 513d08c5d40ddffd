/*
 * Creates the five windows around one shared table and owns them through plain pointers, which is
 * why the class cannot be copied.
 */
#include "program_windows.h"

#include "text_transfer_dialog.h"
#include "xmodem_dialog.h"
#include "about.h"
#include "loader_dialog.h"
#include "nerva_com.h"

ProgramWindows::ProgramWindows(window::UserDialogs &dialogs, const settings::SettingsFile &settingsFile,
                               comm::DeviceFactory makeDevice, const StartLine &startLine) {
    // Filled in before the first window is made, as its constructor already gets the table; the
    // window pointers are still null at that point.
    windows_.settingsFile = settingsFile;
    windows_.startLine = startLine;
    windows_.frmTerm = new TfrmTerm(windows_, dialogs, std::move(makeDevice));
    windows_.frmTransfer = new TfrmTransfer(windows_, dialogs);
    windows_.AboutBox = new TAboutBox;
    windows_.frmXModem = new TfrmXModem(windows_, dialogs);
    windows_.frmLoader = new TfrmLoader(windows_, dialogs);
}

ProgramWindows::~ProgramWindows() {
    delete windows_.frmLoader;
    delete windows_.frmXModem;
    delete windows_.AboutBox;
    delete windows_.frmTransfer;
    delete windows_.frmTerm;
}
