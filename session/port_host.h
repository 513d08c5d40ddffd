#pragma once
// What both kinds of work on a port, an upload (upload/upload_host.h) and the boot loader's
// handshake (loader/boot_handshake.h), need of whoever runs them: they write to the port,
// wait for what comes, read what the board sent and count ticks of 10 ms.

#include <QByteArray>
#include <cstdint>

namespace session {

class PortHost {
public:
    virtual ~PortHost() = default;

    virtual void writeToPort(const QByteArray &bytes) = 0;
    // Serves the next messages as they come (received bytes among them) and returns after a
    // short bound.
    virtual void waitForMessages() = 0;
    // What the board sent since it was last cleared.
    virtual QByteArray &received() = 0;
    // A tick counter advanced every 10 ms while a wait runs, from 0 at each restart.
    virtual void restartTicks() = 0;
    virtual std::int32_t ticks() const = 0;
};

} // namespace session
