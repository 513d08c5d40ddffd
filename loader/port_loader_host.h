#pragma once
// The boot loader's handshake on a port that nothing else reads (board-load's, a test's): what
// the board sends is kept for the handshake and for the reply after the image; the ticks are
// 10 ms of the clock.

#include <QByteArray>
#include <QElapsedTimer>

#include "boot_handshake.h"

class TVaComm;

namespace loader {

class PortLoaderHost : public LoaderHost {
public:
    // `dtrLow` as the terminal's "DTR low" mark: DTR is asserted after the pulse, not during it.
    PortLoaderHost(TVaComm &port, bool dtrLow);

    void pulseDtr(int ms) override;
    void writeToPort(const QByteArray &bytes) override;
    void waitForMessages() override;
    bool boardReachable() const override;
    QByteArray &received() override { return received_; }
    void restartTicks() override { clock_.restart(); }
    std::int32_t ticks() const override { return std::int32_t(clock_.elapsed() / 10); }

private:
    TVaComm &port_;
    bool dtrLow_;
    QByteArray received_;
    QElapsedTimer clock_;
};

} // namespace loader
