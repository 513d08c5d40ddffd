/*
 * Tells a passing port error from a lost device by asking the descriptor itself.
 */
#include "passing_port_error.h"

#include <cerrno>
#include <poll.h>

namespace comm {

bool hasHungUp(int descriptor) {
    // No events are requested because poll reports hang-up, error and invalid descriptor
    // regardless; the zero timeout keeps it from blocking.
    pollfd state{descriptor, 0, 0};
    return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR | POLLNVAL));
}

bool isPassingPortError(QSerialPort::SerialPortError error, int cause, int descriptor) {
    const bool nothingDone = error == QSerialPort::ReadError ||
                             (error == QSerialPort::ResourceError && cause == EAGAIN);
    return nothingDone && !hasHungUp(descriptor);
}

} // namespace comm
