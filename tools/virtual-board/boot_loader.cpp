/*
 * Runs one boot request from handshake to answer: it receives the image, hands it to a callback
 * that writes the file, and words the outcome. The same outcome text goes to the log and, between
 * line breaks, back to the caller for the line. A stop signal yields no text at all.
 */
#include "boot_loader.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "board_log.h"
#include "size_class.h"
#include "xmodem_receiver.h"

namespace {
// The data of an image without the fill a sender put after it in the last block: 0x00 or
// 0x1A (the CP/M end-of-file mark), the two fills senders use.
std::size_t dataSize(const Reception &r) {
    std::size_t size = r.image.size();
    const std::size_t lastBlockStart = size - r.lastBlockSize;
    // Trimming ends at the start of the last block, so earlier blocks count in full: 256 bytes
    // with a last block of 128 that ends in 28 fill bytes give 228.
    while (size > lastBlockStart && (r.image[size - 1] == '\0' || r.image[size - 1] == '\x1a'))
        --size;
    return size;
}

// Yields the reason when the file cannot be written.
std::optional<std::string> writeImage(const std::string &path, const std::string &image) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(image.data(), std::streamsize(image.size()));
    // Closing flushes what the stream still buffers, so a write that fails this late is caught by
    // the test below.
    if (file)
        file.close();
    if (!file)
        return "cannot write " + path + ": " + std::strerror(errno);
    return std::nullopt;
}

std::string report(const Reception &r, const std::optional<std::string> &storeProblem, const SizeClass &sizeClass,
                   const BoardOptions &options) {
    switch (r.result) {
    case Reception::Result::Received: {
        // A storage failure replaces the size verdict.
        if (storeProblem)
            return "image not stored: " + *storeProblem;
        const std::size_t data = dataSize(r);
        return "received " + std::to_string(r.image.size()) + " bytes, " + std::to_string(data) +
               " of them data: " + (sizeClass.fits(data) ? "fits " : "too big for ") + sizeClass.describe();
    }
    case Reception::Result::NoSender:
        return "no image received: no answer to " + std::to_string(options.startRequests) + " start requests";
    case Reception::Result::Cancelled:
        return "transfer cancelled by the sender";
    case Reception::Result::Failed:
    // runBootLoader returns before report in this case; it is listed to keep the switch complete.
    case Reception::Result::Interrupted:
        break;
    }
    return "transfer failed: " + r.problem;
}
} // namespace

std::optional<std::string> runBootLoader(PtyDevice &line, const BoardOptions &options, char letter) {
    // The letter must be one that sizeClassOf accepts, since the result is dereferenced unchecked;
    // Interpreter::take tests it before handing over.
    const SizeClass sizeClass = *sizeClassOf(letter);
    logLine("handshake " + hexBytes(std::string{'\\', letter}) + ": boot request for " + sizeClass.describe());
    std::optional<std::string> storeProblem;
    const auto store = [&](const std::string &image) {
        storeProblem = writeImage(options.imagePath, image);
        if (!storeProblem)
            logLine("boot: image written to " + options.imagePath);
    };
    const Reception reception = receiveXmodem(line, {options.startRequests, options.requestInterval}, store);
    if (reception.result == Reception::Result::Interrupted)
        return std::nullopt;
    const std::string text = report(reception, storeProblem, sizeClass, options);
    logLine("boot: " + text);
    return "\r\n" + text + "\r\n";
}
