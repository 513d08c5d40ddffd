#pragma once
// Reads back the line settings of a terminal device as the kernel holds them. On a
// pseudo-terminal the master side reports what was set on the slave side.

namespace commtest {

struct LineReadback {
    unsigned baudRate = 0;
    int dataBits = 0;
    int stopBits = 0;
    bool parity = false;
    bool rtsCts = false;
};

bool readLineSettings(int fd, LineReadback &out);

} // namespace commtest
