#pragma once
// The loader dialog's LoaderHost: the load runs on the main window's port and what the main
// window receives, with the dialog's ticks. Everything the load takes of the main window goes
// through here.

#include <cstdint>

#include "boot_handshake.h"
#include "nerva_windows.h"

class TVaComm;
class TfrmLoader;

class DialogLoaderHost : public LoaderHost {
public:
    // The ticks are the dialog's LoaderTicks, which its Timer1 advances while a load waits.
    DialogLoaderHost(NervaWindows &windows, TfrmLoader &loader) : windows_(windows), loader_(loader) {}

    void pulseDtr(int ms) override;
    void writeToPort(const QByteArray &bytes) override;
    void waitForMessages() override;
    bool boardReachable() const override;
    QByteArray &received() override;
    void restartTicks() override;
    std::int32_t ticks() const override;

    // The main window's port when a load can go through it, else none: a port whose device
    // has gone away takes nothing until it is closed and opened again.
    TVaComm *portForLoad() const;

private:
    NervaWindows &windows_;
    TfrmLoader &loader_;
};
