// xmodem-cli: one XModem transfer, or a YMODEM batch, over a serial device, on the engines
// and the port object the terminal uses. Prints the transfer dialog's log lines and exits
// with 0 when the transfer succeeded, 1 otherwise.

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "xmodem_component.h"
#include "ymodem_component.h"
#include "cli_options.h"
#include "console_tool.h"
#include "va_comm.h"

namespace {
// The port object discards output still queued when it closes; a receiver's last ACK or a
// CAN pair must get out first. An XModem sender that succeeded has nothing left to say.
constexpr int kLingerMs = 250;

const console::Tool kTool("xmodem-cli", kCliUsage, 1);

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

// The transfer once the command line is read; the exit status.
int transfer(QCoreApplication &app, const CliOptions &options) {
    TVaComm port;
    const std::unique_ptr<TVaXYModem> engine = makeEngine(options);
    if (!kTool.openPort(port, options.port, options.baud))
        return 1;

    engine->SetMode(options.mode);
    if (options.timeoutMs)
        engine->SetTimeout(*options.timeoutMs);
    if (options.maxErrors)
        engine->SetMaxErrors(*options.maxErrors);
    if (options.bufferSize)
        engine->SetBufferSize(*options.bufferSize);

    QObject::connect(engine.get(), &TVaXYModem::OnTransferStart, [] { logLine(QStringLiteral("Transfer started.")); });
    QObject::connect(engine.get(), &TVaXYModem::OnError, [](QObject *, int code, int) {
        logLine(QStringLiteral("Error: %1").arg(code));
    });
    if (auto *batch = qobject_cast<TVaYModem *>(engine.get()))
        logBatchFiles(*batch);
    // A YMODEM sender may stream (its receiver chooses), and then its last block is not
    // answered: it must get out too.
    const bool answered = options.mode == TVaTransferMode::tmUpload && !options.batchProtocol;
    QObject::connect(engine.get(), &TVaXYModem::OnTransferEnd, [&app, answered](QObject *, int exitCode) {
        logLine(QStringLiteral("Transfer ended."));
        logLine(QStringLiteral("Exitcode: %1").arg(exitCode));
        const int linger = answered && exitCode == xmodem::Success ? 0 : kLingerMs;
        QTimer::singleShot(linger, &app, [&app, exitCode] { app.exit(exitCode == xmodem::Success ? 0 : 1); });
    });

    // A device that goes away: the port's report is printed (openPort), and the transfer ends by itself.
    engine->SetComm(&port);
    try {
        engine->StartTransfer();
    } catch (const std::exception &e) {
        kTool.complain(e.what());
        return 1;
    }
    return app.exec();
}
} // namespace

int main(int argc, char *argv[]) { return kTool.run(argc, argv, parseCliOptions, transfer); }
