#pragma once
// The program's five windows, made in their order (the main window first, so that it owns
// the port everyone uses) and destroyed in reverse. The program, its tests and its benchmarks
// all make them this one way.

#include <QString>
#include <memory>

#include "comm_device.h"
#include "nerva_windows.h"

namespace window {
class UserDialogs;
} // namespace window

class ProgramWindows {
public:
    ProgramWindows(window::UserDialogs &dialogs, const settings::SettingsFile &settingsFile, comm::DeviceFactory makeDevice,
                   const StartLine &startLine = {});
    // A settings file in a folder that is there.
    ProgramWindows(window::UserDialogs &dialogs, const QString &settingsFile, comm::DeviceFactory makeDevice)
        : ProgramWindows(dialogs, settings::SettingsFile{settingsFile}, std::move(makeDevice)) {}
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    TfrmTerm &term() const { return *windows_.frmTerm; }
    TfrmTransfer &transfer() const { return *windows_.frmTransfer; }
    TAboutBox &about() const { return *windows_.AboutBox; }
    TfrmXModem &xmodem() const { return *windows_.frmXModem; }
    TfrmLoader &loader() const { return *windows_.frmLoader; }
    const QString &settingsFile() const { return windows_.settingsFile.path; }

private:
    NervaWindows windows_;
};
