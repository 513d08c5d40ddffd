#pragma once
// The board's command line: its options, their defaults and the help text.

#include <chrono>
#include <cstddef>
#include <string>

struct BoardOptions {
    int promptCode = 6;
    std::chrono::milliseconds promptDelay{5};
    std::chrono::milliseconds loadPause{2000};
    std::string imagePath; // the default lies in the temporary folder
    int startRequests = 10;
    std::chrono::milliseconds requestInterval{1000};
    std::size_t batchLimit = 64 << 20; // the most a YMODEM batch may hold, all its files together
};

struct CommandLine {
    BoardOptions options;
    bool helpWanted = false;
    std::string error; // not empty when the command line is wrong
};

CommandLine parseCommandLine(int argc, char **argv);
std::string helpText();
