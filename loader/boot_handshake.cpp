#include "boot_handshake.h"

#include <QThread>

#include "image_file_name.h"

namespace loader {

namespace {
constexpr int kResetPulseMs = 100;
constexpr int kLetterAfterMs = 10; // the boot loader reads the backslash before the letter
} // namespace

HandshakeEnd runBootHandshake(LoaderHost &host, qint64 imageSize) {
    host.pulseDtr(kResetPulseMs);
    host.writeToPort(QByteArrayLiteral("\\"));
    QThread::msleep(kLetterAfterMs);
    host.writeToPort(QByteArray(1, sizeClassLetter(imageSize)));

    host.restartTicks();
    while (!(host.ticks() > kHandshakePauseTicks)) {
        host.waitForMessages();
        if (!host.boardReachable())
            return HandshakeEnd::Unreachable;
    }
    host.received().clear(); // what the board sent during the reset does not count

    host.restartTicks();
    for (;;) {
        if (host.ticks() > kHandshakeAnswerTicks)
            return HandshakeEnd::TimedOut;
        host.waitForMessages();
        if (!host.boardReachable())
            return HandshakeEnd::Unreachable;
        if (host.received().contains('C'))
            return HandshakeEnd::BootLoaderReady;
    }
}

} // namespace loader
