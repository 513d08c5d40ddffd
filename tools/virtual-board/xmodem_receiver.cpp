/*
 * Receives one image over XModem and reports how the transfer ended. run() waits for a first
 * header byte, then takes one step per header: a data block, the end, a cancel or a rejection. A
 * step that yields a Reception ends the loop; one that yields nothing has sent its answer, and the
 * next header is read. blocks_ counts the accepted blocks and so fixes the number due next, while
 * errors_ counts the faults since the last accepted one.
 */
#include "xmodem_receiver.h"

#include <cstdint>
#include <optional>

#include "board_log.h"
#include "pty_device.h"
#include "stop_signals.h"

namespace {
using namespace framing;

class Receiver {
public:
    Receiver(PtyDevice &line, StartRequests requests, const std::function<void(const std::string &)> &store)
        : line_(line), requests_(requests), store_(store) {}
    Reception run();

private:
    std::optional<Reception> takeBlock(std::uint8_t header);
    std::optional<Reception> reject(const std::string &reason);
    Reception end(Reception::Result result, std::string problem = {});

    PtyDevice &line_;
    const StartRequests requests_;
    // Held by reference: the caller's function has to outlive the Receiver, as it does in
    // receiveXmodem().
    const std::function<void(const std::string &)> &store_;
    Reception reception_;
    int blocks_ = 0;
    int errors_ = 0;
};

Reception Receiver::run() {
    std::optional<std::uint8_t> header = awaitFirstHeader(line_, requests_, "boot");
    if (!header)
        return end(stopRequested() ? Reception::Result::Interrupted : Reception::Result::NoSender);
    for (;;) {
        std::optional<Reception> finished;
        if (!header) {
            // readByte() yields nothing for a stop signal as well as for a timeout, so this check
            // keeps a stop from counting as a fault.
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
            drain(line_);
            return end(Reception::Result::Cancelled);
        } else if (*header == SOH || *header == STX) {
            finished = takeBlock(*header);
        } else {
            finished = reject("unexpected byte " + hexBytes(std::string(1, char(*header))) + " where a block begins");
        }
        if (finished)
            return *finished;
        header = line_.readByte(kBlockTimeout);
    }
}

std::optional<Reception> Receiver::takeBlock(std::uint8_t header) {
    const int counter = blocks_ + 1;
    const Block block = readBlock(line_, header);
    switch (block.fault) {
    case Block::Fault::CutShort:
        return stopRequested() ? end(Reception::Result::Interrupted) : reject("block cut short");
    case Block::Fault::NumbersDisagree:
        return reject("block number and its complement disagree");
    case Block::Fault::WrongCrc:
        return reject("wrong CRC in block " + std::to_string(counter));
    case Block::Fault::None:
        break;
    }
    // The number on the line is one byte and wraps: block 255 is followed by 0 for the 256th and 1
    // for the 257th, while blocks_ goes on counting.
    const auto expected = static_cast<std::uint8_t>(counter);
    if (block.number == expected) {
        reception_.image.append(block.data);
        reception_.lastBlockSize = block.data.size();
        blocks_ = counter;
        errors_ = 0;
        logLine("boot: block " + std::to_string(counter) + " (" + std::to_string(block.data.size()) + " bytes)");
        line_.send(ACK);
        return std::nullopt;
    }
    // Without the test of blocks_, a block numbered 0 at the very start would pass for a repeat
    // although nothing is held yet. A repeat is not stored and leaves errors_ as it is.
    if (blocks_ > 0 && block.number == static_cast<std::uint8_t>(blocks_)) {
        // Our ACK was lost: the sender repeats the block we hold already.
        logLine("boot: block " + std::to_string(blocks_) + " again, acknowledged again");
        line_.send(ACK);
        return std::nullopt;
    }
    // Any other number means the two sides have lost step. A NAK only brings the sender's current
    // block again, so the transfer cannot recover and is cancelled.
    line_.send(kCancel);
    drain(line_);
    return end(Reception::Result::Failed,
               "block " + std::to_string(block.number) + " came where " + std::to_string(expected) + " was due");
}

// Counts a faulty block and asks for it again, unless there have been too many.
std::optional<Reception> Receiver::reject(const std::string &reason) {
    ++errors_;
    logLine("boot: " + reason + ", error " + std::to_string(errors_) + " of " + std::to_string(kMaxErrors));
    // Comes before the NAK: the repeated block may follow the NAK at once and must not be mixed up
    // with what is left of the bad one.
    drain(line_);
    if (errors_ >= kMaxErrors) {
        line_.send(kCancel);
        return end(Reception::Result::Failed, "too many faulty blocks");
    }
    line_.send(NAK);
    return std::nullopt;
}

// Moves the reception out, image included, so nothing may use the Receiver afterwards.
Reception Receiver::end(Reception::Result result, std::string problem) {
    reception_.result = result;
    reception_.problem = std::move(problem);
    return std::move(reception_);
}
} // namespace

Reception receiveXmodem(PtyDevice &line, framing::StartRequests requests, const std::function<void(const std::string &)> &store) {
    return Receiver(line, requests, store).run();
}
