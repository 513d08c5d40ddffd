#pragma once
// The whole load of a HEX file into a board's boot loader, as the loader dialog and board-load
// both run it: the converter makes the image, the caller names the port to load through, the
// boot loader's handshake runs through the LoaderHost, and the XModem engine, attached to that
// port, sends the image. Once the transfer has ended, or on a cancel, the engine is back on its
// resting port. How the load ended is told once through `ended`: before `start` returns when
// it stopped ahead of the transfer, at the transfer's end otherwise.

#include <QMetaObject>
#include <functional>

#include "boot_handshake.h"
#include "hex_conversion.h"
#include "va_protocol.h"

class TVaComm;
class TVaXModem;

namespace loader {

// The engine's own words for a second start, used for the whole load.
inline constexpr char kTransferInProgress[] = "Transfer already in progress...";

struct LoadEnd {
    enum class Kind {
        NoImage,     // `image` says why; nothing was sent
        NoPort,      // the caller had no port for the load, and has said why
        TimedOut,    // the boot loader never asked: "Time out waiting for device"
        Unreachable, // the window closed or the device went away in the handshake (reported already)
        Transferred, // the transfer ended with `exitCode`
    };
    Kind kind;
    ConversionOutcome image{};      // NoImage: the refusal or the converter's reason
    int exitCode = xmodem::Success; // Transferred: the transfer's exit code
};

class LoadSequence {
public:
    // Each is called on the thread that calls `start`, which also handles the engine's events.
    struct Client {
        // The converter's output, as it comes.
        std::function<void(const QByteArray &)> converterOutput;
        // Asked once the image is made: the port to load through, or none (the client says why).
        std::function<TVaComm *()> portForLoad;
        std::function<void(const LoadEnd &)> ended;
    };

    // `restingPort`: where the engine stays between loads (none: detached).
    LoadSequence(LoaderHost &host, TVaXModem &engine, TVaComm *restingPort, Client client);
    ~LoadSequence();
    LoadSequence(const LoadSequence &) = delete;
    LoadSequence &operator=(const LoadSequence &) = delete;

    // Runs the load up to the start of the transfer. Throws std::runtime_error, with nothing
    // told through `ended`, while a load runs (kTransferInProgress) and when the image just
    // made cannot be read.
    void start(const HexConversion &conversion);
    // From `start` until the transfer has ended: the conversion, the waits, the transfer.
    bool running() const;
    // Stops a running transfer and puts the engine back on its resting port at once; the
    // transfer's end follows once its worker has wound down. The handshake is not stopped.
    void cancel();

private:
    void transferEnded(int exitCode);

    LoaderHost &host_;
    TVaXModem &engine_;
    TVaComm *restingPort_;
    Client client_;
    QMetaObject::Connection endConnection_;
    bool starting_ = false; // in `start`, up to the transfer's start
};

} // namespace loader
