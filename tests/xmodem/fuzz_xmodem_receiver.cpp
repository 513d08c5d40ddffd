// Fuzz target: arbitrary bytes as what the line brings a receiving engine. The first byte
// picks the start request (NAK, "C" or "G") and how the rest is cut into deliveries; the
// rest is delivered in the transfer's first hand-over. The transfer runs on this thread (no
// worker thread per input, which would cost more than the run), so every run is the same.
// Once the bytes run out the next read times out at once and ends the transfer.
// Checks that the transfer ends with one of the receiver's exit codes, and that the file
// holds whole blocks and no more than the line brought.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "xmodem_component.h"

namespace {
QCoreApplication &application() {
    static int argc = 1;
    static char name[] = "fuzz_xmodem_receiver";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool isReceiverExitCode(int code) {
    using namespace xmodem;
    return code == Success || code == PeerCancelled || code == ProtocolError || code == TooManyErrors || code == ReceiveOverflow;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    application();
    static QTemporaryDir dir;
    if (size == 0 || size > 1 << 20)
        return 0;
    const QByteArray line(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const int pieces = 1 + data[0] / 3 % 8;
    const QString file = dir.filePath(QStringLiteral("in.bin"));

    int exitCode = 1;
    {
        TVaXModem engine;
        engine.SetFileName(file);
        engine.SetMode(TVaTransferMode::tmDownload);
        engine.SetProtocol(TVaXProtocol(data[0] % 3));
        engine.SetTimeout(0);
        engine.SetMaxErrors(1);
        // Room for everything but when the cut asks for an overflow.
        engine.SetBufferSize(data[0] >= 0xF0 ? int(line.size()) / 2 : int(line.size()));
        QObject::connect(&engine, &TVaXModem::OnFileInfo, [&] {
            const qsizetype step = line.size() / pieces + 1;
            for (qsizetype at = 0; at < line.size(); at += step)
                static_cast<IVaCommUser &>(engine).ReceiveData(line.constData() + at, int(std::min(step, line.size() - at)));
        });
        QObject::connect(&engine, &TVaXModem::OnTransferEnd, [&](QObject *, int code) { exitCode = code; });
        engine.RunTransferHere();
    }
    const qint64 written = QFileInfo(file).size();
    if (!isReceiverExitCode(exitCode) || written % 128 != 0 || written > line.size())
        std::abort();
    QFile::remove(file);
    return 0;
}
