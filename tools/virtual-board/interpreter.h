#pragma once
// The interpreter the board runs between boot requests: it echoes every byte, answers each
// line with the prompt after a delay, follows program uploads started by a load command and
// spots the boot request (a backslash and a size class letter) and the "loady" command.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "board_options.h"

class PtyDevice;

class Interpreter {
public:
    using Clock = std::chrono::steady_clock;

    Interpreter(PtyDevice &line, const BoardOptions &options);

    // Where the line goes for a while when it leaves the interpreter.
    struct Handover {
        enum class To { BootLoader, YmodemBatch };
        To to;
        char sizeClass = 0; // the boot request's letter
    };

    // Takes one received byte. Yields where the line goes when the byte completes a boot
    // request (the interpreter has then dropped its line and its pending answers) or a
    // "loady" line (its pending answers and the batch's announcement have gone out).
    std::optional<Handover> take(std::uint8_t byte, Clock::time_point now);

    // Sends the answers whose time has come and ends an upload that has gone quiet.
    void catchUp(Clock::time_point now);
    // When catchUp next has something to do; nothing while it has nothing waiting.
    std::optional<Clock::time_point> nextDeadline() const;

    // Queues `text` followed by the prompt, to go out at `due`.
    void answer(std::string text, Clock::time_point due);

private:
    struct Answer {
        Clock::time_point due;
        std::string text;
    };
    struct ProgramLoad {
        std::string command;
        int lines = 0;
        std::size_t bytes = 0;
        Clock::time_point lastByte;
    };

    void accept(std::uint8_t byte, Clock::time_point now);
    void endLine(Clock::time_point now);
    void endLoad(Clock::time_point now);
    void dropEverything();
    void sendAnswersNow();

    PtyDevice &line_;
    const BoardOptions &options_;
    std::string text_;
    bool backslashHeld_ = false;
    std::optional<ProgramLoad> load_;
    std::deque<Answer> answers_;
    std::optional<Handover> handover_;
};
