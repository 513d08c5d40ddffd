#pragma once
// What the board's XModem and YMODEM receivers share: the control bytes, the waits, the
// start requests before the first block, reading one block after its header and checking
// it, and clearing the line after a fault.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class PtyDevice;

namespace framing {

using namespace std::chrono_literals;

constexpr std::uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;
constexpr char kCrcRequest = 'C';

constexpr auto kByteTimeout = 1s;  // between the bytes of one block
constexpr auto kBlockTimeout = 3s; // for the first byte of the next block
constexpr auto kQuiet = 100ms;     // a line silent this long holds nothing more of a bad block
constexpr int kMaxErrors = 10;     // faulty blocks in a row before a receiver gives up

inline const std::string kCancel{char(CAN), char(CAN)};

struct StartRequests {
    int count;
    std::chrono::milliseconds interval;
};

// Sends the start request "C" (the log's lines start with `who`) until the sender begins,
// and yields the first byte of a block, EOT or CAN; nothing after the last request, or
// when a stop signal came or the line failed. Other bytes on the line are left aside, since
// a stray byte answered with NAK would ask the sender for checksum mode.
std::optional<std::uint8_t> awaitFirstHeader(PtyDevice &line, StartRequests requests, std::string_view who);

struct Block {
    enum class Fault { None, CutShort, NumbersDisagree, WrongCrc };
    Fault fault = Fault::None;
    std::uint8_t number = 0;
    std::string data;
};

// Reads the rest of a block whose header (SOH: 128 data bytes, STX: 1024) has come: its
// number, the number's complement, the data and the CRC-16, high byte first.
Block readBlock(PtyDevice &line, std::uint8_t header);

// Throws away the rest of a bad block (or what a cancelling sender still sends), so that it
// is not taken for the start of the next one.
void drain(PtyDevice &line);

} // namespace framing
