// Preloaded into a program under test (LD_PRELOAD) so that it can run on a pseudo-terminal:
// a pseudo-terminal has no modem lines, and a program that closes its port when it cannot
// read them (CuteCom does) would otherwise never talk to the echoing board. Where the device
// refuses a modem-line request, reading reports all lines on and setting succeeds; every
// other request goes to the system as it is.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <sys/ioctl.h>

extern "C" int ioctl(int fd, unsigned long request, ...) {
    using Ioctl = int (*)(int, unsigned long, ...);
    static const auto systemIoctl = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    const int result = systemIoctl(fd, request, argument);
    if (result == 0 || errno != ENOTTY)
        return result;
    switch (request) {
    case TIOCMGET:
        *static_cast<int *>(argument) = TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_DTR | TIOCM_RTS;
        return 0;
    case TIOCMSET:
    case TIOCMBIS:
    case TIOCMBIC:
        return 0;
    default:
        return result;
    }
}
