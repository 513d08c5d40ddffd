#pragma once
// The program's windows, made as the program makes them, for window tests on the offscreen
// platform. The dialogs seam is scripted, the settings file lives in a temporary folder, and
// the port's device is the real serial device (for a pseudo-terminal) unless a test hands in
// a fake one.

#include <QTemporaryDir>
#include <memory>

#include "comm_device.h"
#include "program_windows.h"
#include "scripted_dialogs.h"

namespace windowtest {

class Windows {
public:
    // `settings` is the settings file's text to start with; none by default.
    explicit Windows(comm::DeviceFactory makeDevice = {}, const QByteArray &settings = QByteArray());

    TfrmTerm &term() { return windows_->term(); }
    TfrmTransfer &transfer() { return windows_->transfer(); }
    TfrmLoader &loader() { return windows_->loader(); }
    TfrmXModem &xmodem() { return windows_->xmodem(); }
    QString settingsFile() const { return windows_->settingsFile(); }
    testsupport::ScriptedDialogs dialogs;

    // Shows the main window and waits until it is the active window (its first activation).
    bool showAndActivate();

private:
    QTemporaryDir settingsDir_;
    std::unique_ptr<ProgramWindows> windows_;
};

} // namespace windowtest
