#pragma once
// The interpreter's "loady" command: it receives a YMODEM (or YMODEM-G) batch into the board's
// memory and says on the line, for each file, its name, size and CRC-32, and how the batch ended.

#include <optional>
#include <string>

#include <string_view>

#include "board_options.h"
#include "ymodem_receiver.h"

class PtyDevice;

// The command's line: "loady", or "loady -g" for YMODEM-G. Nothing for another line.
std::optional<YmodemFlow> ymodemCommand(std::string_view line);

// The line that announces the batch, sent before the first start request. It holds no "C"
// or "G" (nor NAK or CAN), which a sender already waiting would take for a start request.
std::string_view ymodemAnnouncement(YmodemFlow flow);

// Runs one batch. Yields the text to put on the line (the interpreter adds its prompt), or
// nothing when a stop signal ended the board.
std::optional<std::string> runYmodemLoad(PtyDevice &line, const BoardOptions &options, YmodemFlow flow);
