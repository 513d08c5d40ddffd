#include "line_readback.h"

// termios2 carries any baud rate as a number; it cannot share a file with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace commtest {

bool readLineSettings(int fd, LineReadback &out) {
    termios2 t{};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    out.baudRate = t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
    case CS5: out.dataBits = 5; break;
    case CS6: out.dataBits = 6; break;
    case CS7: out.dataBits = 7; break;
    default: out.dataBits = 8; break;
    }
    out.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    out.parity = (t.c_cflag & PARENB) != 0;
    out.rtsCts = (t.c_cflag & CRTSCTS) != 0;
    return true;
}

} // namespace commtest
