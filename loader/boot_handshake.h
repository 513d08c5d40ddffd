#pragma once
// The boot loader's handshake before an image is sent: a DTR pulse resets the board, a
// backslash and the image's size class letter ask for the boot loader, a pause lets the reset's
// own output pass, and then the boot loader's "C" (its start request) must come within three
// seconds. The loader dialog and the console loader run it through a LoaderHost.

#include <QtGlobal>

#include "port_host.h"

// The port's writes, the waits, the received text (what the board sent since it was last
// cleared) and the ticks (advanced every 10 ms) are what every host on the port gives
// (session::PortHost).
class LoaderHost : public session::PortHost {
public:
    // DTR the other way round from its rest level for `ms`, then back; blocking.
    virtual void pulseDtr(int ms) = 0;
    // False once the window closes or the port's device has gone away (reported already).
    virtual bool boardReachable() const = 0;
};

namespace loader {

enum class HandshakeEnd {
    BootLoaderReady, // its "C" came: the image may be sent
    TimedOut,        // "Time out waiting for device"
    Unreachable,     // the window closed or the device went away
};

inline constexpr int kHandshakePauseTicks = 20;   // after the request, before the answer counts
inline constexpr int kHandshakeAnswerTicks = 300; // the "C" must come within these

HandshakeEnd runBootHandshake(LoaderHost &host, qint64 imageSize);

} // namespace loader
