// xmodem-cli: one XModem transfer over a serial device, on the engine and the port object
// the terminal uses. Prints the XModem dialog's log lines and exits with 0 when the transfer
// succeeded, 1 otherwise.

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "xmodem_component.h"
#include "cli_options.h"
#include "va_comm.h"

namespace {
// The port object discards output still queued when it closes; a receiver's last ACK or a
// CAN pair must get out first. A sender that succeeded has nothing left to say.
constexpr int kLingerMs = 250;

void logLine(const QString &line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<CliOptions> options = parseCliOptions(app.arguments(), error);
    if (!options) {
        std::fprintf(stderr, "xmodem-cli: %s\n%s", qPrintable(error), kCliUsage);
        return 1;
    }
    if (options->help) {
        std::fputs(kCliUsage, stdout);
        return 0;
    }

    TVaComm port;
    TVaXModem engine;
    try {
        port.SetPortName(options->port);
        port.SetUserBaudrate(options->baud);
        port.Open();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "xmodem-cli: %s\n", e.what());
        return 1;
    }

    engine.SetFileName(options->file);
    engine.SetMode(options->mode);
    engine.SetProtocol(options->protocol);
    if (options->timeoutMs)
        engine.SetTimeout(*options->timeoutMs);
    if (options->maxErrors)
        engine.SetMaxErrors(*options->maxErrors);
    if (options->bufferSize)
        engine.SetBufferSize(*options->bufferSize);

    QObject::connect(&engine, &TVaXModem::OnTransferStart, [] { logLine(QStringLiteral("Transfer started.")); });
    QObject::connect(&engine, &TVaXModem::OnError, [](QObject *, int code, int) {
        logLine(QStringLiteral("Error: %1").arg(code));
    });
    const bool sending = options->mode == TVaTransferMode::tmUpload;
    QObject::connect(&engine, &TVaXModem::OnTransferEnd, [&app, sending](QObject *, int exitCode) {
        logLine(QStringLiteral("Transfer ended."));
        logLine(QStringLiteral("Exitcode: %1").arg(exitCode));
        const int linger = sending && exitCode == 0 ? 0 : kLingerMs;
        QTimer::singleShot(linger, &app, [&app, exitCode] { app.exit(exitCode == 0 ? 0 : 1); });
    });

    // The port's own report of a device that went away; the transfer ends by itself.
    QObject::connect(&port, &TVaComm::OnError,
                     [](TVaComm *, const QString &text) { std::fprintf(stderr, "xmodem-cli: %s\n", qPrintable(text)); });
    engine.SetComm(&port);
    try {
        engine.StartTransfer();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "xmodem-cli: %s\n", e.what());
        return 1;
    }
    return app.exec();
}
