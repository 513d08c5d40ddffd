/*
 * Carries the receiving side of a block transfer as far as one checked block. awaitFirstHeader
 * asks for CRC mode and yields the first header byte, readBlock takes such a header and reads what
 * follows it, and drain empties the line after a fault. Answering the sender and checking the
 * order of block numbers are left to the caller.
 */
#include "block_framing.h"

#include "board_log.h"
#include "crc16_xmodem.h"
#include "pty_device.h"
#include "stop_signals.h"

namespace framing {

namespace {
using Clock = std::chrono::steady_clock;

bool startsBlockOrEnd(std::uint8_t byte) { return byte == SOH || byte == STX || byte == EOT || byte == CAN; }
} // namespace

std::optional<std::uint8_t> awaitFirstHeader(PtyDevice &line, StartRequests requests, std::string_view who) {
    const std::string prefix = std::string(who) + ": ";
    for (int request = 1; request <= requests.count; ++request) {
        line.send(kCrcRequest);
        logLine(prefix + "start request " + std::to_string(request) + " of " + std::to_string(requests.count));
        // The deadline is fixed once per request, so stray bytes use up the wait instead of
        // restarting it.
        const auto nextRequest = Clock::now() + requests.interval;
        while (!stopRequested() && !line.failed()) {
            const auto byte = line.readByte(nextRequest - Clock::now());
            if (!byte)
                break;
            if (startsBlockOrEnd(*byte))
                return byte;
            logLine(prefix + "ignored " + hexBytes(std::string(1, char(*byte))) + " before the first block");
        }
        if (stopRequested() || line.failed())
            return std::nullopt;
    }
    return std::nullopt;
}

Block readBlock(PtyDevice &line, std::uint8_t header) {
    const std::size_t size = header == STX ? 1024 : 128;
    std::string rest; // number, its complement, data, CRC
    // With 128 data bytes this gathers 132: two for the number, the data, two for the CRC.
    while (rest.size() < 2 + size + 2) {
        const auto byte = line.readByte(kByteTimeout);
        if (!byte)
            return {Block::Fault::CutShort, 0, {}};
        rest += char(*byte);
    }
    Block block;
    block.number = static_cast<std::uint8_t>(rest[0]);
    // Number 5 must come with 250, as 5 + 250 = 255; the sum is an int and does not wrap.
    if (block.number + static_cast<std::uint8_t>(rest[1]) != 255)
        return {Block::Fault::NumbersDisagree, block.number, {}};
    block.data = rest.substr(2, size);
    const unsigned crc = (unsigned(std::uint8_t(rest[2 + size])) << 8) | std::uint8_t(rest[3 + size]);
    if (crc16Xmodem(block.data) != crc)
        return {Block::Fault::WrongCrc, block.number, {}};
    return block;
}

void drain(PtyDevice &line) {
    while (line.readByte(kQuiet)) {
    }
}

} // namespace framing
