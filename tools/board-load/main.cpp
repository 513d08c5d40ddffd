// board-load: programs a board through its boot loader from the command line, on the loader's
// own code: the HEX file converted by flashimg, the reset pulse, the boot loader's request,
// the wait for its start request, and the image sent by XModem. For Makefiles and CI: the exit
// status is 0 only when the board acknowledged the image's last block.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

#include "board_load_options.h"
#include "boot_handshake.h"
#include "console_loader_host.h"
#include "hex_conversion.h"
#include "progress_line.h"
#include "va_comm.h"
#include "xmodem_component.h"
#include "message_wait.h"

namespace {
enum Exit { kLoaded = 0, kBadCommandLine = 2, kNoImage = 3, kNoPort = 4, kNoBootLoader = 5, kTransferFailed = 6, kDeviceGone = 7 };

// The board's report after the image: it is read until the line has been quiet this long, or
// for at most the second figure.
constexpr qint64 kReplyQuietMs = 300;
constexpr qint64 kReplyMostMs = 3000;

// What went before on standard output goes out first, so that where both go to one place
// (a log, a terminal) each line stays whole and in its order.
void complain(const QString &text) {
    std::fflush(stdout);
    std::fprintf(stderr, "board-load: %s\n", qPrintable(text));
}

// The converter's report goes to standard output as it comes; its last line has no line end.
bool reportEndsItsLine = true;
void passOn(const QByteArray &output) {
    passOnToStandardOutput(output);
    if (!output.isEmpty())
        reportEndsItsLine = output.endsWith('\n');
}

// Sends the image with the engine attached to the port; the engine's exit code.
int sendImage(TVaComm &port, const QString &image) {
    TVaXModem engine;
    engine.SetProtocol(TVaXProtocol::XModem); // the sender follows the boot loader's request
    engine.SetMode(TVaTransferMode::tmUpload);
    engine.SetFileName(image);
    ProgressLine progress(stdout, ::isatty(STDOUT_FILENO) == 1);
    QObject::connect(&engine, &TVaXModem::OnFileInfo, [&](QObject *, const QString &, int size) { progress.setTotal(size); });
    QObject::connect(&engine, &TVaXModem::OnPacketEvent, [&](QObject *, int, int bytes) { progress.update(bytes); });
    int exitCode = 0;
    bool ended = false;
    QObject::connect(&engine, &TVaXModem::OnTransferEnd, [&](QObject *, int code) {
        exitCode = code;
        ended = true;
    });
    engine.SetComm(&port);
    engine.StartTransfer();
    while (!ended)
        window::waitForMessages(100);
    progress.finish();
    engine.SetComm(nullptr);
    return exitCode;
}

// What the board says once it has the image.
void printReply(ConsoleLoaderHost &host) {
    QElapsedTimer all, quiet;
    all.start();
    quiet.start();
    for (qsizetype seen = host.received().size(); quiet.elapsed() < kReplyQuietMs && all.elapsed() < kReplyMostMs;) {
        window::waitForMessages();
        if (host.received().size() != seen) {
            seen = host.received().size();
            quiet.restart();
        }
    }
    // Its lines as lines; its prompt and other control bytes would only upset the terminal.
    QByteArray reply;
    for (const char byte : host.received())
        if (byte == '\n' || byte == '\t' || quint8(byte) >= 0x20)
            reply += byte;
    reply = reply.trimmed();
    if (!reply.isEmpty())
        std::printf("%s\n", reply.constData());
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<BoardLoadOptions> options = parseBoardLoadOptions(app.arguments(), error);
    if (!options) {
        complain(error);
        std::fputs(kBoardLoadUsage, stderr);
        return kBadCommandLine;
    }
    if (options->help) {
        std::fputs(kBoardLoadUsage, stdout);
        return kLoaded;
    }

    const ConversionOutcome image = convertHexFile(
        {findConverter(QCoreApplication::applicationDirPath()), options->hexFile, options->address, options->flashSizeK},
        passOn);
    if (!reportEndsItsLine)
        std::fputc('\n', stdout);
    if (image.kind != ConversionOutcome::Kind::Image) {
        complain(image.text);
        return kNoImage;
    }

    TVaComm port;
    // The port's own report of a device that went away.
    QObject::connect(&port, &TVaComm::OnError, [](TVaComm *, const QString &text) { complain(text); });
    try {
        port.SetPortName(options->port);
        port.SetUserBaudrate(options->baud);
        port.Open();
    } catch (const std::exception &e) {
        complain(QString::fromLocal8Bit(e.what()));
        return kNoPort;
    }

    ConsoleLoaderHost host(port, options->dtrLow);
    switch (runBootHandshake(host, QFileInfo(image.text).size())) {
    case HandshakeEnd::BootLoaderReady:
        break;
    case HandshakeEnd::TimedOut:
        complain(QStringLiteral("Time out waiting for device"));
        return kNoBootLoader;
    case HandshakeEnd::Unreachable:
        return kDeviceGone;
    }

    const int exitCode = sendImage(port, image.text);
    if (exitCode != 0) {
        complain(QStringLiteral("the transfer failed, exit code %1").arg(exitCode));
        return port.DeviceLost() ? kDeviceGone : kTransferFailed;
    }
    host.received().clear();
    printReply(host);
    return kLoaded;
}
