/*
 * Acts as the board's command interpreter, driven by bytes and by times the caller passes in. Each
 * byte goes through take to accept, which echoes it and builds the line; endLine then queues an
 * answer with a due time. catchUp sends what is due, and nextDeadline tells when it next has work.
 * A Handover from take means another receiver is to use the line next.
 */
#include "interpreter.h"

#include <utility>

#include "board_log.h"
#include "pty_device.h"
#include "size_class.h"
#include "ymodem_load.h"

namespace {
// Longer lines are still echoed and counted; only this much is kept to match and log.
constexpr std::size_t kKeptLineLength = 4096;

bool isLoadCommand(const std::string &text) { return text == "loadb" || text == "loadh" || text == "loadf"; }
// Receives a YMODEM batch (ymodem_load.h) rather than program text.
constexpr std::string_view kYmodemCommand = "loady";
} // namespace

Interpreter::Interpreter(PtyDevice &line, const BoardOptions &options) : line_(line), options_(options) {}

std::optional<Interpreter::Handover> Interpreter::take(std::uint8_t byte, Clock::time_point now) {
    // After a backslash, "x" releases the held byte and then follows it, both echoed; a second
    // backslash releases the first and is held itself.
    if (backslashHeld_) {
        backslashHeld_ = false;
        if (sizeClassOf(char(byte))) {
            dropEverything();
            return Handover{Handover::To::BootLoader, char(byte)};
        }
        accept('\\', now);
    }
    if (byte == '\\')
        backslashHeld_ = true;
    else
        accept(byte, now);
    // accept may have set handover_ through endLine; the exchange hands it out once and clears it.
    return std::exchange(handover_, std::nullopt);
}

void Interpreter::accept(std::uint8_t byte, Clock::time_point now) {
    line_.send(byte);
    // The CR that ends the load command is not counted, since load_ is set only afterwards, in
    // endLine.
    if (load_) {
        ++load_->bytes;
        load_->lastByte = now;
    }
    if (byte == '\r')
        endLine(now);
    else if (byte != '\n' && text_.size() < kKeptLineLength)
        text_ += char(byte);
}

void Interpreter::endLine(Clock::time_point now) {
    logLine("line " + quoted(text_));
    const auto due = now + options_.promptDelay;
    // Tested first, so during an upload even a line reading "loady" is program text.
    if (load_) {
        ++load_->lines;
        answer({}, due);
    } else if (text_ == kYmodemCommand) {
        logLine("load " + text_ + " started");
        // The receiver takes the line at once: what is due goes first, in order.
        sendAnswersNow();
        line_.send(kYmodemAnnouncement);
        handover_ = Handover{Handover::To::YmodemBatch};
    } else if (isLoadCommand(text_)) {
        load_ = ProgramLoad{text_, 0, 0, now};
        logLine("load " + text_ + " started");
        answer("\r\nreceiving program (" + text_ + ")\r\n", due);
    } else {
        answer({}, due);
    }
    text_.clear();
}

void Interpreter::endLoad(Clock::time_point now) {
    const std::string counts = std::to_string(load_->lines) + " lines, " + std::to_string(load_->bytes) + " bytes";
    logLine("load " + load_->command + " ended: " + counts);
    // Due at once, yet it still waits behind earlier answers whose due time has not come.
    answer("\r\nprogram received: " + counts + "\r\n", now);
    load_.reset();
}

void Interpreter::answer(std::string text, Clock::time_point due) {
    answers_.push_back({due, std::move(text) + char(options_.promptCode)});
}

void Interpreter::catchUp(Clock::time_point now) {
    // Comes before the sending loop so that the closing report can leave in this same call.
    if (load_ && now >= load_->lastByte + options_.loadPause)
        endLoad(now);
    // Answers leave in the order the lines came, like a board working through them.
    while (!answers_.empty() && answers_.front().due <= now) {
        line_.send(answers_.front().text);
        answers_.pop_front();
    }
}

std::optional<Interpreter::Clock::time_point> Interpreter::nextDeadline() const {
    std::optional<Clock::time_point> next;
    if (!answers_.empty())
        next = answers_.front().due;
    // The earlier of the two times wins: an answer due in 5 ms comes before a pause ending in 2000
    // ms.
    if (load_ && (!next || load_->lastByte + options_.loadPause < *next))
        next = load_->lastByte + options_.loadPause;
    return next;
}

void Interpreter::sendAnswersNow() {
    for (const Answer &a : answers_)
        line_.send(a.text);
    answers_.clear();
}

// The held backslash needs no reset here, as take clears it before calling.
void Interpreter::dropEverything() {
    if (load_)
        logLine("load " + load_->command + " abandoned for the boot loader");
    load_.reset();
    text_.clear();
    answers_.clear();
}
