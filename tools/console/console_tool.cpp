/*
 * Reports failures on standard error and turns an exception while opening a port into a false
 * return.
 */
#include "console_tool.h"

#include <exception>

#include "va_comm.h"

namespace console {

void Tool::complain(const char *text) const {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", name_, text);
}

bool Tool::openPort(TVaComm &port, const QString &device, int baud) const {
    // Connected before Open so that errors signalled during it are heard; the lambda holds this,
    // so the Tool must outlive the port.
    QObject::connect(&port, &TVaComm::OnError, &port, [this](TVaComm *, const QString &text) { complain(text); });
    try {
        port.SetPortName(device);
        port.SetUserBaudrate(baud);
        port.Open();
    } catch (const std::exception &e) {
        complain(e.what());
        return false;
    }
    return true;
}

} // namespace console
