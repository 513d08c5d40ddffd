#pragma once
// The boot loader: it answers a boot request by receiving an image over XModem, stores it
// in the image file and says on the line what it got.

#include <optional>
#include <string>

#include "board_options.h"

class PtyDevice;

// Runs one boot request for the size class `letter`. Yields the text to put on the line
// (the interpreter adds its prompt), or nothing when a stop signal ended the board.
std::optional<std::string> runBootLoader(PtyDevice &line, const BoardOptions &options, char letter);
