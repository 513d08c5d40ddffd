#pragma once
// The board's YMODEM batch receiver (as lrzsz's rb receives): it asks with "C" for each
// file's block 0 (name and size), acknowledges it and asks with "C" again for the file's
// blocks of 1024 or 128 bytes, each checked by its CRC-16, until EOT, which it refuses once
// and acknowledges the second time. An empty block 0 ends the batch. The files stay in memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "block_framing.h"

class PtyDevice;

struct ReceivedFile {
    std::string name; // as the sender gave it: outside input, to be shown escaped
    std::string data; // cut to the size block 0 gave; with no size, every block whole
};

struct Batch {
    enum class Result { Received, NoSender, Cancelled, Failed, Interrupted };
    Result result = Result::Failed;
    std::vector<ReceivedFile> files; // the files received whole, also when a later one failed
    std::string problem;             // why it failed
};

// Receives one batch of at most `limit` bytes in all; a batch that would hold more is
// refused with a cancel as soon as block 0 tells a size past it, or its data passes it.
Batch receiveYmodemBatch(PtyDevice &line, framing::StartRequests requests, std::size_t limit);
