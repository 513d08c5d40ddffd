// virtual-board: a stand-in for a small board on a serial line, so that nervaterm can be
// tried and tested without hardware.
//
// It opens a pseudo-terminal and prints the device path as the first line of standard
// output; the terminal (or a test) opens that device like a serial port. One loop reads the
// line a byte at a time and hands each byte to the interpreter, which echoes it, answers
// each line with the prompt after a delay and follows program uploads. A backslash and a
// size class letter hand the line to the boot loader, which receives an image by XModem into
// a file; a "loady" line hands it to the YMODEM batch receiver, which keeps the files in
// memory. Their report goes back through the interpreter, which then prompts again. All of it
// is logged on standard output after the first line. SIGTERM or SIGINT end the loop.

#include <chrono>
#include <cstdio>
#include <optional>

#include "board_log.h"
#include "board_options.h"
#include "boot_loader.h"
#include "interpreter.h"
#include "pty_device.h"
#include "stop_signals.h"
#include "ymodem_load.h"

namespace {
// The pause between the end of a transfer and the report, so that a terminal has taken the
// line back from its XModem sender before the report arrives.
constexpr auto kReportPause = std::chrono::milliseconds(200);

std::string describe(const BoardOptions &o) {
    return "board ready: prompt " + hexBytes(std::string(1, char(o.promptCode))) + " after " +
           std::to_string(o.promptDelay.count()) + " ms, load pause " + std::to_string(o.loadPause.count()) +
           " ms, " + std::to_string(o.startRequests) + " start requests " +
           std::to_string(o.requestInterval.count()) + " ms apart, image file " + o.imagePath;
}
} // namespace

int main(int argc, char **argv) {
    const CommandLine command = parseCommandLine(argc, argv);
    if (command.helpWanted) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (!command.error.empty()) {
        std::fprintf(stderr, "virtual-board: %s (see --help)\n", command.error.c_str());
        return 2;
    }
    const BoardOptions &options = command.options;

    installStopSignals();
    PtyDevice line;
    if (const auto problem = line.open()) {
        std::fprintf(stderr, "virtual-board: cannot open a pseudo-terminal: %s\n", problem->c_str());
        return 1;
    }
    logLine(line.path());
    logLine(describe(options));

    Interpreter interpreter(line, options);
    while (!stopRequested() && !line.failed()) {
        interpreter.catchUp(Interpreter::Clock::now());
        const auto deadline = interpreter.nextDeadline();
        const auto byte = line.readByte(deadline ? std::optional(*deadline - Interpreter::Clock::now()) : std::nullopt);
        if (!byte)
            continue;
        const auto handover = interpreter.take(*byte, Interpreter::Clock::now());
        if (!handover)
            continue;
        const auto report = handover->to == Interpreter::Handover::To::BootLoader
                                ? runBootLoader(line, options, handover->sizeClass)
                                : runYmodemLoad(line, options);
        if (report)
            interpreter.answer(*report, Interpreter::Clock::now() + kReportPause);
    }
    logLine(line.failed() ? "stopped: the line failed" : "stopped by a signal");
    return line.failed() ? 1 : 0;
}
