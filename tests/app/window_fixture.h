#pragma once
// The program's windows, made as the program makes them, for window tests on the offscreen
// platform. The dialogs seam is scripted unless a test hands in other dialogs (the real message
// boxes, answered), the settings file lives in a temporary folder, and the port's device is
// the real serial device (for a pseudo-terminal) unless a test hands in a fake one.

#include <QTemporaryDir>
#include <memory>

#include "comm_device.h"
#include "program_windows.h"
#include "scripted_dialogs.h"

namespace windowtest {

class Windows {
public:
    // `settings` is the settings file's text to start with; none by default. `dialogsInUse`
    // replaces the scripted `dialogs`.
    explicit Windows(comm::DeviceFactory makeDevice = {}, const QByteArray &settings = QByteArray(),
                     window::UserDialogs *dialogsInUse = nullptr);

    TfrmTerm &term() { return windows_->term(); }
    TfrmTransfer &transfer() { return windows_->transfer(); }
    TfrmLoader &loader() { return windows_->loader(); }
    TfrmXModem &xmodem() { return windows_->xmodem(); }
    TAboutBox &about() { return windows_->about(); }
    QString settingsFile() const { return windows_->settingsFile(); }
    QString settingsFolder() const { return settingsDir_.path(); }
    testsupport::ScriptedDialogs dialogs;

    // Shows the main window and waits until it is the active window (its first activation).
    bool showAndActivate();
    // Opens `device` with the main window's connect button, as the user does; true once open.
    bool connectTo(const QString &device);

private:
    QTemporaryDir settingsDir_;
    std::unique_ptr<ProgramWindows> windows_;
};

} // namespace windowtest
