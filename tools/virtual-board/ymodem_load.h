#pragma once
// The interpreter's "loady" command: it receives a YMODEM batch into the board's memory and
// says on the line, for each file, its name, size and CRC-32, and how the batch ended.

#include <optional>
#include <string>

#include "board_options.h"

class PtyDevice;

// The line that announces the batch, sent before the first start request. It holds no "C"
// or "G" (nor NAK or CAN), which a sender already waiting would take for a start request.
inline constexpr char kYmodemAnnouncement[] = "\r\nreceiving YMODEM batch (loady)\r\n";

// Runs one batch. Yields the text to put on the line (the interpreter adds its prompt), or
// nothing when a stop signal ended the board.
std::optional<std::string> runYmodemLoad(PtyDevice &line, const BoardOptions &options);
