// xmodem-cli: one XModem transfer or one YMODEM batch over a serial device, on the engine and
// the port object the terminal uses. Prints the transfer dialog's log lines (for YMODEM a line
// as each file begins, its notes, and a line as it is done or failed) and exits with 0 when
// the transfer succeeded, 1 otherwise.

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include <memory>

#include "xmodem_component.h"
#include "ymodem_component.h"
#include "cli_options.h"
#include "va_comm.h"

namespace {
// The port object discards output still queued when it closes; a receiver's last ACK or a
// CAN pair must get out first. An XModem sender that succeeded has nothing left to say.
constexpr int kLingerMs = 250;

void logLine(const QString &line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

std::unique_ptr<TVaXYModem> makeEngine(const CliOptions &options) {
    if (!options.batchProtocol) {
        auto engine = std::make_unique<TVaXModem>();
        engine->SetFileName(options.file);
        engine->SetProtocol(options.protocol);
        return engine;
    }
    auto engine = std::make_unique<TVaYModem>();
    if (options.mode == TVaTransferMode::tmUpload)
        engine->SetFileNames(options.files);
    else
        engine->SetFolder(options.file);
    engine->SetProtocol(*options.batchProtocol);
    engine->SetOverwrite(options.overwrite);
    return engine;
}

// A batch's lines: each file as it begins and as it ends, and what the engine notes of it. A
// file begun and not done when the transfer ends has failed.
void logBatchFiles(TVaYModem &engine) {
    auto current = std::make_shared<QString>();
    QObject::connect(&engine, &TVaYModem::OnFileInfo, [current](QObject *, const QString &name, int size) {
        *current = name;
        logLine(QStringLiteral("File: %1, %2 bytes").arg(name).arg(size));
    });
    QObject::connect(&engine, &TVaYModem::OnFileNote, [](QObject *, const QString &text) { logLine(text); });
    QObject::connect(&engine, &TVaYModem::OnFileDone, [current](QObject *, const QString &name, qint64 size) {
        current->clear();
        logLine(QStringLiteral("Done: %1, %2 bytes").arg(name).arg(size));
    });
    QObject::connect(&engine, &TVaYModem::OnTransferEnd, [current](QObject *, int exitCode) {
        if (exitCode != xmodem::Success && !current->isEmpty())
            logLine(QStringLiteral("Failed: %1").arg(*current));
    });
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
    const std::unique_ptr<TVaXYModem> engine = makeEngine(*options);
    try {
        port.SetPortName(options->port);
        port.SetUserBaudrate(options->baud);
        port.Open();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "xmodem-cli: %s\n", e.what());
        return 1;
    }

    engine->SetMode(options->mode);
    if (options->timeoutMs)
        engine->SetTimeout(*options->timeoutMs);
    if (options->maxErrors)
        engine->SetMaxErrors(*options->maxErrors);
    if (options->bufferSize)
        engine->SetBufferSize(*options->bufferSize);

    QObject::connect(engine.get(), &TVaXYModem::OnTransferStart, [] { logLine(QStringLiteral("Transfer started.")); });
    QObject::connect(engine.get(), &TVaXYModem::OnError, [](QObject *, int code, int) {
        logLine(QStringLiteral("Error: %1").arg(code));
    });
    if (auto *batch = qobject_cast<TVaYModem *>(engine.get()))
        logBatchFiles(*batch);
    // A YMODEM sender may stream (its receiver chooses), and then its last block is not
    // answered: it must get out too.
    const bool answered = options->mode == TVaTransferMode::tmUpload && !options->batchProtocol;
    QObject::connect(engine.get(), &TVaXYModem::OnTransferEnd, [&app, answered](QObject *, int exitCode) {
        logLine(QStringLiteral("Transfer ended."));
        logLine(QStringLiteral("Exitcode: %1").arg(exitCode));
        const int linger = answered && exitCode == 0 ? 0 : kLingerMs;
        QTimer::singleShot(linger, &app, [&app, exitCode] { app.exit(exitCode == 0 ? 0 : 1); });
    });

    // The port's own report of a device that went away; the transfer ends by itself.
    QObject::connect(&port, &TVaComm::OnError,
                     [](TVaComm *, const QString &text) { std::fprintf(stderr, "xmodem-cli: %s\n", qPrintable(text)); });
    engine->SetComm(&port);
    try {
        engine->StartTransfer();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "xmodem-cli: %s\n", e.what());
        return 1;
    }
    return app.exec();
}
