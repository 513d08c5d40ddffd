// nervaterm: the five windows are made in their order, the main window is shown, and the
// program runs until the main window closes.

#include <QApplication>
#include <memory>

#include "TextSet.h"
#include "XModem.h"
#include "about.h"
#include "loader.h"
#include "nerva_com.h"
#include "va_comm.h"
#include "window/user_dialogs.h"

int main(int argc, char **argv) {
    // Made before the windows, as Qt allows no widget without it, and before applicationDirPath is
    // asked.
    QApplication app(argc, argv);
    QApplication::setApplicationName(programTitle());

    QtUserDialogs dialogs;
    NervaWindows windows;
    windows.settingsFile = QCoreApplication::applicationDirPath() + QStringLiteral("/nerva-com-33.ini");
    // While a constructor runs, windows holds only what was set above it: here the settings file,
    // but none of the window pointers. The windows are destroyed in reverse order, this one last,
    // and all of them before the dialogs and windows they were given.
    auto frmTerm = std::make_unique<TfrmTerm>(windows, dialogs, comm::makeSerialPortDevice);
    windows.frmTerm = frmTerm.get();
    auto frmTransfer = std::make_unique<TfrmTransfer>(windows, dialogs);
    windows.frmTransfer = frmTransfer.get();
    auto aboutBox = std::make_unique<TAboutBox>();
    windows.AboutBox = aboutBox.get();
    auto frmXModem = std::make_unique<TfrmXModem>(windows, dialogs);
    windows.frmXModem = frmXModem.get();
    auto frmLoader = std::make_unique<TfrmLoader>(windows, dialogs);
    windows.frmLoader = frmLoader.get();

    // Queued, so the quit runs from the event loop after the closing window's handler has
    // returned.
    QObject::connect(frmTerm.get(), &TfrmTerm::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    frmTerm->show();
    return app.exec();
}
