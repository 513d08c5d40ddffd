/*
 * Reads the file in chunks and gathers the bytes let through by CTS into a run, which flush hands
 * to the port. A run goes out when it is full, when CTS drops, when messages are due, and before
 * the function ends, so `sent` counts only bytes already handed over.
 */
#include "cts_gated_send.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <stdexcept>

namespace upload {

namespace {
constexpr qint64 kChunk = 65536;
constexpr qsizetype kRun = 256;
constexpr qint64 kServeEveryMs = 5;
} // namespace

UploadEnd sendGatedByCts(UploadHost &host, QIODevice &file) {
    QByteArray run;
    run.reserve(kRun);
    qint64 sent = 0;
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        host.writeToPort(run);
        sent += run.size();
        run.clear();
    };
    QElapsedTimer sinceServed;
    sinceServed.start();
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunk);
        // The file was not at its end, so an empty chunk is taken as a failed read.
        if (chunk.isEmpty()) {
            flush(); // every byte let through goes out before the report
            throw std::runtime_error(file.errorString().toStdString());
        }
        for (const char byte : chunk) {
            if (!host.ctsOn()) {
                flush(); // what was let through goes before the wait
                host.setProgress(sent);
                do {
                    host.waitForMessages();
                    if (uploadInterrupted(host))
                        return UploadEnd::Interrupted;
                } while (!host.ctsOn());
            }
            run.append(byte);
            if (run.size() == kRun)
                flush();
            // The run is flushed first, so that the progress includes it and an interrupt leaves
            // no accepted byte behind.
            if (sinceServed.elapsed() >= kServeEveryMs) {
                flush();
                host.setProgress(sent);
                host.processPendingMessages();
                if (uploadInterrupted(host))
                    return UploadEnd::Interrupted;
                sinceServed.restart();
            }
        }
    }
    flush();
    host.setProgress(sent);
    return UploadEnd::Done;
}

} // namespace upload
