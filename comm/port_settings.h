#pragma once
// Line settings and buffer sizes of the serial port object.

#include <QtGlobal>

namespace comm {

// The values stand for the data bits 4 to 8 as the port-settings box numbers them.
enum class DataBits : int { Four = 0, Five = 1, Six = 2, Seven = 3, Eight = 4 };

enum class StopBits : int { One = 0, Two = 2 };

struct LineSettings {
    int baudRate = 9600; // any whole rate; the driver decides which it can produce
    DataBits dataBits = DataBits::Eight;
    StopBits stopBits = StopBits::One;
    bool outCtsFlow = false; // on this platform: the driver's RTS/CTS handshake
    // Parity is always none; DTR is cleared and RTS set at every open.

    bool operator==(const LineSettings &) const = default;
};

// Largest number of received bytes held for the program; reading pauses while it is full.
constexpr qsizetype kReadBufferSize = 65536;
// Capacity of the output queue (bytes accepted but not yet handed to the device).
constexpr qsizetype kWriteBufferSize = 232144;

} // namespace comm
