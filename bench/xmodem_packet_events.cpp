// One XModem-G reception on the engine as the XModem dialog sets it up (default receive
// buffer, a handler of OnPacketEvent that turns the packet and the count into label texts),
// for bench/xmodem-packet-events.sh. The handler also keeps the user-interface thread busy
// for HANDLER_US microseconds each time, as a window's repaint of its labels would.
//   xmodem-packet-events DEVICE FILE HANDLER_US
// Prints the milliseconds from the start request to OnTransferEnd, the events the handler
// saw, the last event's packet and count, and the exit code:
//   ms 1234 events 8192 last 8192 8388608 exit 0
// Exits 0 when the transfer succeeded.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include "va_comm.h"
#include "xmodem_component.h"

namespace {
// The port object discards output still queued when it closes: the last ACK must get out.
constexpr int kLingerMs = 250;

void busyFor(std::chrono::microseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
    }
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fputs("usage: xmodem-packet-events DEVICE FILE HANDLER_US\n", stderr);
        return 2;
    }
    const std::chrono::microseconds handlerCost(args[3].toInt());

    TVaComm port;
    TVaXModem engine;
    try {
        port.SetPortName(args[1]);
        port.Open();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "xmodem-packet-events: %s\n", e.what());
        return 1;
    }
    engine.SetFileName(args[2]);
    engine.SetMode(TVaTransferMode::tmDownload);
    engine.SetProtocol(TVaXProtocol::XModemG);

    int events = 0, lastPacket = 0, lastCount = 0;
    QString packetLabel, countLabel;
    QObject::connect(&engine, &TVaXModem::OnPacketEvent, [&](QObject *, int packet, int count) {
        ++events;
        lastPacket = packet;
        lastCount = count;
        packetLabel = QString::number(packet);
        countLabel = QString::number(count);
        busyFor(handlerCost);
    });
    QElapsedTimer clock;
    QObject::connect(&engine, &TVaXModem::OnTransferEnd, [&](QObject *, int exitCode) {
        std::printf("ms %lld events %d last %d %d exit %d\n", static_cast<long long>(clock.elapsed()), events,
                    lastPacket, lastCount, exitCode);
        std::fflush(stdout);
        QTimer::singleShot(kLingerMs, &app, [&app, exitCode] { app.exit(exitCode == 0 ? 0 : 1); });
    });
    engine.SetComm(&port);
    clock.start();
    engine.StartTransfer();
    return app.exec();
}
