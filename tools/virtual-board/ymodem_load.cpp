/*
 * Runs one YMODEM batch and words its outcome for the line. The receiver does the protocol work;
 * here each file it kept becomes a line with size and CRC-32, a closing line tells how the batch
 * ended, and the same lines go to the log. An interrupted batch yields no text.
 */
#include "ymodem_load.h"

#include <cstdio>
#include <vector>

#include "board_log.h"
#include "crc32.h"
#include "ymodem_receiver.h"

namespace {
std::string fileLine(const ReceivedFile &file) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "0x%08x", unsigned(crc32(file.data)));
    return "received " + quoted(file.name) + " " + std::to_string(file.data.size()) + " bytes crc32 " + crc;
}

std::string endLine(const Batch &batch, const BoardOptions &options) {
    switch (batch.result) {
    case Batch::Result::Received: {
        std::size_t bytes = 0;
        for (const ReceivedFile &file : batch.files)
            bytes += file.data.size();
        return "batch received: " + std::to_string(batch.files.size()) + (batch.files.size() == 1 ? " file, " : " files, ") +
               std::to_string(bytes) + " bytes";
    }
    case Batch::Result::NoSender:
        return "no batch received: no answer to " + std::to_string(options.startRequests) + " start requests";
    // The problem already begins with "cancelled by the sender", so the line reads "batch
    // cancelled by the sender".
    case Batch::Result::Cancelled:
        return "batch " + batch.problem;
    case Batch::Result::Failed:
    // runYmodemLoad() returns before it gets here with an interrupted batch.
    case Batch::Result::Interrupted:
        break;
    }
    return "batch failed: " + batch.problem;
}
} // namespace

std::optional<std::string> runYmodemLoad(PtyDevice &line, const BoardOptions &options) {
    logLine("loady: receiving a batch of at most " + std::to_string(options.batchLimit) + " bytes");
    const Batch batch =
        receiveYmodemBatch(line, {options.startRequests, options.requestInterval}, options.batchLimit);
    if (batch.result == Batch::Result::Interrupted)
        return std::nullopt;
    std::vector<std::string> lines;
    // Files received whole are listed even when the batch failed or was cancelled later.
    for (const ReceivedFile &file : batch.files)
        lines.push_back(fileLine(file));
    lines.push_back(endLine(batch, options));
    std::string text = "\r\n";
    for (const std::string &l : lines) {
        logLine("loady: " + l);
        text += l + "\r\n";
    }
    return text;
}
