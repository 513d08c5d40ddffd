// xmodem-cli: one XModem transfer over a serial device, on the engine and the port object
// the terminal uses. Prints the XModem dialog's log lines and exits with 0 when the transfer
// succeeded, 1 otherwise.

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "xmodem_component.h"
#include "cli_options.h"
#include "console_tool.h"
#include "va_comm.h"

namespace {
// The port object discards output still queued when it closes; a receiver's last ACK or a
// CAN pair must get out first. A sender that succeeded has nothing left to say.
constexpr int kLingerMs = 250;

const console::Tool kTool("xmodem-cli", kCliUsage, 1);

void logLine(const QString &line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The transfer once the command line is read; the exit status.
int transfer(QCoreApplication &app, const CliOptions &options) {
    TVaComm port;
    TVaXModem engine;
    if (!kTool.openPort(port, options.port, options.baud))
        return 1;

    engine.SetFileName(options.file);
    engine.SetMode(options.mode);
    engine.SetProtocol(options.protocol);
    if (options.timeoutMs)
        engine.SetTimeout(*options.timeoutMs);
    if (options.maxErrors)
        engine.SetMaxErrors(*options.maxErrors);
    if (options.bufferSize)
        engine.SetBufferSize(*options.bufferSize);

    QObject::connect(&engine, &TVaXModem::OnTransferStart, [] { logLine(QStringLiteral("Transfer started.")); });
    QObject::connect(&engine, &TVaXModem::OnError, [](QObject *, int code, int) {
        logLine(QStringLiteral("Error: %1").arg(code));
    });
    const bool sending = options.mode == TVaTransferMode::tmUpload;
    QObject::connect(&engine, &TVaXModem::OnTransferEnd, [&app, sending](QObject *, int exitCode) {
        logLine(QStringLiteral("Transfer ended."));
        logLine(QStringLiteral("Exitcode: %1").arg(exitCode));
        const int linger = sending && exitCode == 0 ? 0 : kLingerMs;
        QTimer::singleShot(linger, &app, [&app, exitCode] { app.exit(exitCode == 0 ? 0 : 1); });
    });

    // A device that goes away: the port's report is printed (openPort), and the transfer ends by itself.
    engine.SetComm(&port);
    try {
        engine.StartTransfer();
    } catch (const std::exception &e) {
        kTool.complain(e.what());
        return 1;
    }
    return app.exec();
}
} // namespace

int main(int argc, char *argv[]) { return kTool.run(argc, argv, parseCliOptions, transfer); }
