#include "xmodem_receiver.h"

#include <cstdint>
#include <optional>

#include "board_log.h"
#include "crc16_xmodem.h"
#include "pty_device.h"
#include "stop_signals.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;
constexpr char kStartRequest = 'C';

constexpr auto kByteTimeout = 1s;  // between the bytes of one block
constexpr auto kBlockTimeout = 3s; // for the first byte of the next block
constexpr auto kQuiet = 100ms;     // a line silent this long holds nothing more of a bad block
constexpr int kMaxErrors = 10;     // faulty blocks in a row before the receiver gives up

bool startsBlockOrEnd(std::uint8_t byte) { return byte == SOH || byte == STX || byte == EOT || byte == CAN; }

class Receiver {
public:
    Receiver(PtyDevice &line, StartRequests requests, const std::function<void(const std::string &)> &store)
        : line_(line), requests_(requests), store_(store) {}
    Reception run();

private:
    std::optional<std::uint8_t> awaitFirstHeader();
    std::optional<Reception> takeBlock(std::size_t size);
    std::optional<Reception> reject(const std::string &reason);
    std::optional<std::string> readExactly(std::size_t count);
    void drain();
    Reception end(Reception::Result result, std::string problem = {});

    PtyDevice &line_;
    const StartRequests requests_;
    const std::function<void(const std::string &)> &store_;
    Reception reception_;
    int blocks_ = 0;
    int errors_ = 0;
};

Reception Receiver::run() {
    std::optional<std::uint8_t> header = awaitFirstHeader();
    if (!header)
        return end(stopRequested() ? Reception::Result::Interrupted : Reception::Result::NoSender);
    for (;;) {
        std::optional<Reception> finished;
        if (!header) {
            if (stopRequested())
                return end(Reception::Result::Interrupted);
            finished = reject("no block came in time");
        } else if (*header == EOT) {
            store_(reception_.image);
            line_.send(ACK);
            logLine("boot: end of transmission, acknowledged");
            return end(Reception::Result::Received);
        } else if (*header == CAN) {
            logLine("boot: the sender cancelled");
            drain();
            return end(Reception::Result::Cancelled);
        } else if (*header == SOH || *header == STX) {
            finished = takeBlock(*header == STX ? 1024 : 128);
        } else {
            finished = reject("unexpected byte " + hexBytes(std::string(1, char(*header))) + " where a block begins");
        }
        if (finished)
            return *finished;
        header = line_.readByte(kBlockTimeout);
    }
}

// Sends the start requests until the sender begins; other bytes on the line are left aside,
// since a stray byte answered with NAK would ask the sender for checksum mode.
std::optional<std::uint8_t> Receiver::awaitFirstHeader() {
    for (int request = 1; request <= requests_.count; ++request) {
        line_.send(kStartRequest);
        logLine("boot: start request " + std::to_string(request) + " of " + std::to_string(requests_.count));
        const auto nextRequest = Clock::now() + requests_.interval;
        while (!stopRequested() && !line_.failed()) {
            const auto byte = line_.readByte(nextRequest - Clock::now());
            if (!byte)
                break;
            if (startsBlockOrEnd(*byte))
                return byte;
            logLine("boot: ignored " + hexBytes(std::string(1, char(*byte))) + " before the first block");
        }
        if (stopRequested() || line_.failed())
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Reception> Receiver::takeBlock(std::size_t size) {
    const int counter = blocks_ + 1;
    const auto rest = readExactly(2 + size + 2); // number, its complement, data, CRC
    if (!rest)
        return stopRequested() ? end(Reception::Result::Interrupted) : reject("block cut short");
    const auto number = static_cast<std::uint8_t>((*rest)[0]);
    const auto complement = static_cast<std::uint8_t>((*rest)[1]);
    if (number + complement != 255)
        return reject("block number and its complement disagree");
    const std::string_view data = std::string_view(*rest).substr(2, size);
    const unsigned crc = (unsigned(std::uint8_t((*rest)[2 + size])) << 8) | std::uint8_t((*rest)[3 + size]);
    if (crc16Xmodem(data) != crc)
        return reject("wrong CRC in block " + std::to_string(counter));
    const auto expected = static_cast<std::uint8_t>(counter);
    if (number == expected) {
        reception_.image.append(data);
        reception_.lastBlockSize = size;
        blocks_ = counter;
        errors_ = 0;
        logLine("boot: block " + std::to_string(counter) + " (" + std::to_string(size) + " bytes)");
        line_.send(ACK);
        return std::nullopt;
    }
    if (blocks_ > 0 && number == static_cast<std::uint8_t>(blocks_)) {
        // Our ACK was lost: the sender repeats the block we hold already.
        logLine("boot: block " + std::to_string(blocks_) + " again, acknowledged again");
        line_.send(ACK);
        return std::nullopt;
    }
    line_.send(std::string{char(CAN), char(CAN)});
    drain();
    return end(Reception::Result::Failed,
               "block " + std::to_string(number) + " came where " + std::to_string(expected) + " was due");
}

// Counts a faulty block and asks for it again, unless there have been too many.
std::optional<Reception> Receiver::reject(const std::string &reason) {
    ++errors_;
    logLine("boot: " + reason + ", error " + std::to_string(errors_) + " of " + std::to_string(kMaxErrors));
    drain();
    if (errors_ >= kMaxErrors) {
        line_.send(std::string{char(CAN), char(CAN)});
        return end(Reception::Result::Failed, "too many faulty blocks");
    }
    line_.send(NAK);
    return std::nullopt;
}

std::optional<std::string> Receiver::readExactly(std::size_t count) {
    std::string bytes;
    while (bytes.size() < count) {
        const auto byte = line_.readByte(kByteTimeout);
        if (!byte)
            return std::nullopt;
        bytes += char(*byte);
    }
    return bytes;
}

// Throws away the rest of a bad block (or what a cancelling sender still sends), so that it
// is not taken for the start of the next one.
void Receiver::drain() {
    while (line_.readByte(kQuiet)) {
    }
}

Reception Receiver::end(Reception::Result result, std::string problem) {
    reception_.result = result;
    reception_.problem = std::move(problem);
    return std::move(reception_);
}
} // namespace

Reception receiveXmodem(PtyDevice &line, StartRequests requests, const std::function<void(const std::string &)> &store) {
    return Receiver(line, requests, store).run();
}
