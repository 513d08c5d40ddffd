#pragma once
// The board's log on standard output: one line per event, flushed at once, so that a script
// or test reading the output can follow the board while it works. The first line is the
// device path; everything after it is the log.

#include <string>
#include <string_view>

void logLine(std::string_view text);

// Bytes as a quoted text: printable ASCII as it is, CR, LF, quote and backslash escaped,
// every other byte as \xNN.
std::string quoted(std::string_view bytes);

// Bytes as two-digit hexadecimal numbers separated by blanks ("5c 61").
std::string hexBytes(std::string_view bytes);
