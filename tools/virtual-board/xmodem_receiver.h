#pragma once
// The boot loader's XModem receiver: it asks with "C" (CRC mode) and takes blocks of 1024
// (STX) and of 128 (SOH) data bytes, each checked by its CRC-16, until EOT.

#include <cstddef>
#include <functional>
#include <string>

#include "block_framing.h"

class PtyDevice;

struct Reception {
    enum class Result { Received, NoSender, Cancelled, Failed, Interrupted };
    Result result = Result::Failed;
    std::string image;               // the data of the accepted blocks in order, fill included
    std::size_t lastBlockSize = 0;   // 0 when no block came
    std::string problem;             // why it failed
};

// `store` gets the image when EOT has come, before EOT is acknowledged: once the sender has
// finished, whatever it does with the image is done.
Reception receiveXmodem(PtyDevice &line, framing::StartRequests requests, const std::function<void(const std::string &)> &store);
