/*
 * Receives a batch of files over YMODEM into memory. run() chooses a handler for each header byte
 * from two pieces of state: file_, set from an accepted block 0 until finishFile(), separates data
 * blocks from block 0, and eotRefused_ marks the time between a file's refused EOT and what
 * follows it. A handler that returns nothing has already answered the sender, so the loop reads
 * the next header; one that returns a Batch ends the run. A block 0 with an empty name is the
 * successful end.
 */
#include "ymodem_receiver.h"

#include <utility>

#include "board_log.h"
#include "pty_device.h"
#include "stop_signals.h"
#include "ymodem_header.h"

namespace {
using namespace framing;

std::string byteText(std::uint8_t byte) { return hexBytes(std::string(1, char(byte))); }

class Receiver {
public:
    Receiver(PtyDevice &line, StartRequests requests, std::size_t limit)
        : line_(line), requests_(requests), limit_(limit) {}
    Batch run();

private:
    struct FileInProgress {
        std::string name;
        std::optional<std::uint64_t> size;
        std::string data;
        // Accepted data blocks, block 0 not counted: at 0 the sender may still be waiting for the
        // "C" that starts the data.
        int blocks = 0;
    };

    std::optional<Batch> takeBlockZero(std::uint8_t header);
    std::optional<Batch> takeDataBlock(std::uint8_t header);
    std::optional<Batch> keep(const std::string &data);
    std::optional<Batch> takeEot();
    std::optional<Batch> endFileWithoutSecondEot(std::optional<std::uint8_t> byte);
    std::optional<Batch> finishFile();
    std::optional<Batch> takeCancel();
    std::optional<Batch> reject(const std::string &reason, std::uint8_t answer);
    std::optional<Batch> rejectFaulty(Block::Fault fault, const std::string &which);
    Batch cancel(std::string problem);
    Batch end(Batch::Result result, std::string problem = {});

    PtyDevice &line_;
    const StartRequests requests_;
    // Bounds the whole batch, not one file; stored_ never passes it.
    const std::size_t limit_;
    Batch batch_;
    std::size_t stored_ = 0; // the bytes of the files received whole
    std::optional<FileInProgress> file_;
    // Only true while file_ is set, which finishFile() relies on when it takes the file out.
    bool eotRefused_ = false;
    int errors_ = 0;
};

Batch Receiver::run() {
    std::optional<std::uint8_t> header = awaitFirstHeader(line_, requests_, "loady");
    if (!header)
        return end(stopRequested() ? Batch::Result::Interrupted : Batch::Result::NoSender);
    for (;;) {
        std::optional<Batch> finished;
        // Must come before the eotRefused_ branch, which would take the silence after a stop
        // signal for a missing second EOT and finish the file.
        if (!header && stopRequested())
            return end(Batch::Result::Interrupted);
        // Precedes the test for a missing header because silence counts here too: an empty
        // optional differs from both EOT and CAN.
        if (eotRefused_ && header != EOT && header != CAN)
            finished = endFileWithoutSecondEot(header);
        else if (!header) // before a file's first block the sender waits for "C" again
            finished = reject("no block came in time", file_ && file_->blocks > 0 ? NAK : kCrcRequest);
        else if (*header == CAN)
            finished = takeCancel();
        else if (*header == EOT)
            finished = takeEot();
        else if (*header == SOH || *header == STX)
            finished = file_ ? takeDataBlock(*header) : takeBlockZero(*header);
        else
            finished = reject("unexpected byte " + byteText(*header) + " where a block begins", NAK);
        if (finished)
            return std::move(*finished);
        header = line_.readByte(kBlockTimeout);
    }
}

std::optional<Batch> Receiver::takeBlockZero(std::uint8_t header) {
    const Block block = readBlock(line_, header);
    if (block.fault != Block::Fault::None)
        return rejectFaulty(block.fault, "block 0");
    if (block.number != 0)
        return cancel("block " + std::to_string(block.number) + " came where block 0 was due");
    auto parsed = parseYmodemHeader(block.data);
    if (!parsed)
        return reject("block 0 does not hold a name and a size", NAK);
    // Cleared only once the block has parsed, so a sender that keeps repeating an unreadable block
    // 0 still reaches kMaxErrors.
    errors_ = 0;
    if (parsed->endsBatch()) {
        line_.send(ACK);
        logLine("loady: empty block 0, the end of the batch, acknowledged");
        return end(Batch::Result::Received);
    }
    const std::string name = quoted(parsed->name);
    // Comparing with the room left avoids a sum that could overflow. With a limit of 1000 and 600
    // stored, a file of 400 bytes passes and one of 401 cancels the batch before any of its data
    // is sent.
    if (parsed->size && *parsed->size > limit_ - stored_)
        return cancel(name + " of " + std::to_string(*parsed->size) + " bytes would take the batch past its limit of " +
                      std::to_string(limit_) + " bytes");
    logLine("loady: file " + name + (parsed->size ? " of " + std::to_string(*parsed->size) + " bytes" : ", no size given"));
    file_ = FileInProgress{std::move(parsed->name), parsed->size, {}, 0};
    // Two answers: the ACK settles block 0, the "C" asks for the file's first data block.
    line_.send(ACK);
    line_.send(kCrcRequest);
    return std::nullopt;
}

std::optional<Batch> Receiver::takeDataBlock(std::uint8_t header) {
    const int counter = file_->blocks + 1;
    const Block block = readBlock(line_, header);
    if (block.fault != Block::Fault::None)
        return rejectFaulty(block.fault, "block " + std::to_string(counter));
    // Wraps like the number on the line: the 256th data block carries 0.
    const auto expected = static_cast<std::uint8_t>(counter);
    if (block.number == expected) {
        // Runs before the block is counted and acknowledged, so a block that breaks the limit is
        // never confirmed to the sender.
        if (auto refused = keep(block.data))
            return refused;
        file_->blocks = counter;
        errors_ = 0;
        logLine("loady: block " + std::to_string(counter) + " (" + std::to_string(block.data.size()) + " bytes)");
        line_.send(ACK);
        return std::nullopt;
    }
    if (block.number == static_cast<std::uint8_t>(file_->blocks)) {
        // Our answer was lost: the sender repeats the block we hold already (block 0 too).
        logLine("loady: block " + std::to_string(file_->blocks) + " again, acknowledged again");
        line_.send(ACK);
        // A repeated block 0 needs both answers again, since the sender may have missed the "C"
        // too.
        if (file_->blocks == 0)
            line_.send(kCrcRequest);
        return std::nullopt;
    }
    return cancel("block " + std::to_string(block.number) + " came where " + std::to_string(expected) + " was due");
}

// Adds a block's data to the file, cut to the size block 0 gave; without one the batch's
// limit bounds what is kept.
std::optional<Batch> Receiver::keep(const std::string &data) {
    // A size of 1500 in blocks of 1024: the first adds 1024 bytes, the second the missing 476, and
    // its other 548 are dropped as fill. The data never outgrows the size, so the subtraction
    // cannot wrap.
    if (file_->size) {
        const std::uint64_t missing = *file_->size - file_->data.size();
        file_->data.append(data, 0, std::size_t(std::min<std::uint64_t>(missing, data.size())));
        return std::nullopt;
    }
    // With no size given, fill cannot be told from data, so whole blocks are kept and counted
    // against the limit.
    if (data.size() > limit_ - stored_ - file_->data.size())
        return cancel(quoted(file_->name) + " takes the batch past its limit of " + std::to_string(limit_) + " bytes");
    file_->data += data;
    return std::nullopt;
}

// The first EOT of a file is refused: a damaged byte taken for EOT would otherwise end the
// file early. The sender repeats a true one.
std::optional<Batch> Receiver::takeEot() {
    // Between files an EOT can only be a repeat if a file has been finished; before the first one
    // it counts as a fault.
    if (!file_) {
        if (batch_.files.empty())
            return reject("EOT where block 0 was due", NAK);
        // Our ACK of the last file's EOT was lost.
        logLine("loady: EOT again, acknowledged again");
        line_.send(ACK);
        line_.send(kCrcRequest);
        return std::nullopt;
    }
    if (!eotRefused_) {
        eotRefused_ = true;
        logLine("loady: EOT, refused once");
        line_.send(NAK);
        return std::nullopt;
    }
    eotRefused_ = false;
    if (!file_->size || file_->data.size() >= *file_->size) { // a short file is refused by finishFile
        line_.send(ACK);
        logLine("loady: EOT again, acknowledged");
    }
    return finishFile();
}

// Some senders send EOT only once: when nothing else comes after the refusal, it ends the file.
std::optional<Batch> Receiver::endFileWithoutSecondEot(std::optional<std::uint8_t> byte) {
    eotRefused_ = false;
    // Whatever this byte began is not used; the "C" from finishFile() asks for the next block 0
    // afresh.
    if (byte) {
        logLine("loady: " + byteText(*byte) + " after the refused EOT, which ends the file all the same");
        drain(line_);
    } else {
        logLine("loady: no second EOT came, the first one ends the file");
    }
    return finishFile();
}

std::optional<Batch> Receiver::finishFile() {
    // Taken out of file_ first, so that the next SOH or STX is read as a block 0. A file short of
    // its size, say 1024 bytes of 1500, cancels the batch and is not added to it; the files
    // finished earlier stay.
    FileInProgress file = std::move(*file_);
    file_.reset();
    if (file.size && file.data.size() < *file.size)
        return cancel(quoted(file.name) + " ended after " + std::to_string(file.data.size()) + " of " +
                      std::to_string(*file.size) + " bytes");
    logLine("loady: " + quoted(file.name) + " received, " + std::to_string(file.data.size()) + " bytes");
    // Has to be added before the next line moves the data away.
    stored_ += file.data.size();
    batch_.files.push_back({std::move(file.name), std::move(file.data)});
    errors_ = 0;
    // Asks for the next block 0, which names another file or ends the batch.
    line_.send(kCrcRequest);
    return std::nullopt;
}

// A cancel is two CANs in a row; one alone may be a damaged byte.
std::optional<Batch> Receiver::takeCancel() {
    // Silence differs from CAN as well, so a second CAN that does not come within kByteTimeout
    // makes the first a mere fault.
    const auto next = line_.readByte(kByteTimeout);
    if (next != CAN)
        return reject("a single CAN where a block begins", file_ && file_->blocks > 0 ? NAK : kCrcRequest);
    drain(line_);
    std::string problem = "cancelled by the sender";
    if (file_)
        problem += " in " + quoted(file_->name) + " after " + std::to_string(file_->data.size()) + " bytes";
    logLine("loady: " + problem);
    return end(Batch::Result::Cancelled, std::move(problem));
}

std::optional<Batch> Receiver::rejectFaulty(Block::Fault fault, const std::string &which) {
    switch (fault) {
    case Block::Fault::CutShort:
        // A stop signal also cuts a block short, so it is ruled out before the sender is charged
        // with an error.
        if (stopRequested())
            return end(Batch::Result::Interrupted);
        return reject(which + " cut short", NAK);
    case Block::Fault::NumbersDisagree:
        return reject("block number and its complement disagree", NAK);
    case Block::Fault::WrongCrc:
    case Block::Fault::None:
        break;
    }
    return reject("wrong CRC in " + which, NAK);
}

// Counts a faulty block (or a wait without one) and answers it with `answer`, unless there
// have been too many in a row.
std::optional<Batch> Receiver::reject(const std::string &reason, std::uint8_t answer) {
    ++errors_;
    logLine("loady: " + reason + ", error " + std::to_string(errors_) + " of " + std::to_string(kMaxErrors));
    // Done before the answer goes out, so that the repeat it brings is not taken for leftovers of
    // the faulty block.
    drain(line_);
    if (errors_ >= kMaxErrors)
        return cancel("too many faulty blocks, the last: " + reason);
    line_.send(answer);
    return std::nullopt;
}

// Gives up from the board's side and reports Failed; Cancelled is kept for a cancel by the sender.
Batch Receiver::cancel(std::string problem) {
    line_.send(kCancel);
    drain(line_);
    return end(Batch::Result::Failed, std::move(problem));
}

// Moves the batch out with the files finished so far, whatever the result, so it must be the
// Receiver's last act.
Batch Receiver::end(Batch::Result result, std::string problem) {
    batch_.result = result;
    batch_.problem = std::move(problem);
    return std::move(batch_);
}
} // namespace

// A new Receiver for each batch, so no error count, stored total or open file carries over.
Batch receiveYmodemBatch(PtyDevice &line, StartRequests requests, std::size_t limit) {
    return Receiver(line, requests, limit).run();
}
