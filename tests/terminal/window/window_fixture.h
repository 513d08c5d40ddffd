#pragma once
// The program's windows, made as the program makes them, for window tests on the offscreen
// platform. The dialogs seam is scripted; the port's device is the real serial device (for a
// pseudo-terminal) unless a test hands in a fake one.

#include <QTemporaryDir>
#include <memory>

#include "comm_device.h"
#include "nerva_windows.h"
#include "scripted_dialogs.h"

class TfrmTerm;
class TfrmTransfer;
class TAboutBox;
class TfrmLoader;
class TfrmXModem;

namespace windowtest {

class Windows {
public:
    // `settings` is the settings file's text to start with; none by default.
    explicit Windows(comm::DeviceFactory makeDevice = {}, const QByteArray &settings = QByteArray());
    ~Windows();

    TfrmTerm &term() { return *term_; }
    TfrmTransfer &transfer() { return *transfer_; }
    TfrmLoader &loader() { return *loader_; }
    TfrmXModem &xmodem() { return *xmodem_; }
    QString settingsFile() const { return windows_.settingsFile; }
    testsupport::ScriptedDialogs dialogs;

    // Shows the main window and waits until it is the active window (its first activation).
    bool showAndActivate();

private:
    QTemporaryDir settingsDir_;
    NervaWindows windows_;
    std::unique_ptr<TfrmTerm> term_;
    std::unique_ptr<TfrmTransfer> transfer_;
    std::unique_ptr<TAboutBox> about_;
    std::unique_ptr<TfrmXModem> xmodem_;
    std::unique_ptr<TfrmLoader> loader_;
};

} // namespace windowtest
