// board-load: programs a board through its boot loader from the command line, on the loader's
// own code: the HEX file converted by flashimg, the reset pulse, the boot loader's request,
// the wait for its start request, and the image sent by XModem. For Makefiles and CI: the exit
// status is 0 only when the board acknowledged the image's last block.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <optional>
#include <unistd.h>

#include "board_load_options.h"
#include "console_tool.h"
#include "hex_conversion.h"
#include "load_sequence.h"
#include "port_loader_host.h"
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

const console::Tool kTool("board-load", kBoardLoadUsage, kBadCommandLine);

// The converter's report goes to standard output as it comes; its last line has no line end.
bool reportEndsItsLine = true;
void passOn(const QByteArray &output) {
    loader::passOnToStandardOutput(output);
    if (!output.isEmpty())
        reportEndsItsLine = output.endsWith('\n');
}

// What the board says once it has the image.
void printReply(loader::PortLoaderHost &host) {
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

// The load once the command line is read; the exit status.
int load(const BoardLoadOptions &options) {
    TVaComm port;
    loader::PortLoaderHost host(port, options.dtrLow);
    TVaXModem engine;
    engine.SetProtocol(TVaXProtocol::XModem); // the sender follows the boot loader's request
    ProgressLine progress(stdout, ::isatty(STDOUT_FILENO) == 1);
    QObject::connect(&engine, &TVaXModem::OnFileInfo, [&](QObject *, const QString &, int size) { progress.setTotal(size); });
    QObject::connect(&engine, &TVaXModem::OnPacketEvent, [&](QObject *, int, int bytes) { progress.update(bytes); });

    const auto endConverterReport = [] {
        if (!reportEndsItsLine)
            std::fputc('\n', stdout);
    };
    const auto openPort = [&]() -> TVaComm * {
        endConverterReport();
        return kTool.openPort(port, options.port, options.baud) ? &port : nullptr;
    };
    std::optional<loader::LoadEnd> end;
    loader::LoadSequence sequence(host, engine, nullptr, {passOn, openPort, [&](const loader::LoadEnd &how) { end = how; }});
    try {
        sequence.start({loader::findConverter(QCoreApplication::applicationDirPath()), options.hexFile, options.address,
                    options.flashSizeK});
    } catch (const std::exception &e) { // the image just made cannot be read
        kTool.complain(e.what());
        return kNoImage;
    }
    while (!end)
        window::waitForMessages(100);

    using Kind = loader::LoadEnd::Kind;
    switch (end->kind) {
    case Kind::NoImage:
        endConverterReport();
        kTool.complain(end->image.text);
        return kNoImage;
    case Kind::NoPort:
        return kNoPort;
    case Kind::TimedOut:
        kTool.complain(QStringLiteral("Time out waiting for device"));
        return kNoBootLoader;
    case Kind::Unreachable:
        return kDeviceGone;
    case Kind::Transferred:
        break;
    }
    progress.finish();
    if (end->exitCode != xmodem::Success) {
        kTool.complain(QStringLiteral("the transfer failed, exit code %1").arg(end->exitCode));
        return port.DeviceLost() ? kDeviceGone : kTransferFailed;
    }
    host.received().clear();
    printReply(host);
    return kLoaded;
}

} // namespace

int main(int argc, char *argv[]) {
    return kTool.run(argc, argv, parseBoardLoadOptions, [](QCoreApplication &, const BoardLoadOptions &options) {
        return load(options);
    });
}
