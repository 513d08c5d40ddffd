/*
 * Moves bytes between the board and the master side of a pseudo-terminal without letting a full
 * line block the reading. send() queues its bytes and writes what the kernel takes at once; the
 * rest leaves from inside readByte(), which polls for input and, while output is queued, for room
 * to write. Input is read in chunks and handed out one byte per call. A failed read, write or poll
 * sets failed_, which stops both loops.
 */
#include "pty_device.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "board_log.h"
#include "stop_signals.h"

namespace {
// Reads errno, so it has to run straight after the call that failed.
std::string systemReason(const char *call) { return std::string(call) + ": " + std::strerror(errno); }

// A deadline that has passed gives a negative duration, which ppoll refuses as invalid; zero makes
// it look once without waiting. 1500 ms becomes 1 s and 500000000 ns.
timespec toTimespec(std::chrono::nanoseconds d) {
    if (d.count() < 0)
        d = std::chrono::nanoseconds(0);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(d);
    return timespec{static_cast<time_t>(seconds.count()), static_cast<long>((d - seconds).count())};
}
} // namespace

PtyDevice::~PtyDevice() {
    if (heldSlave_ >= 0)
        ::close(heldSlave_);
    if (master_ >= 0)
        ::close(master_);
}

std::optional<std::string> PtyDevice::open() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0)
        return systemReason("posix_openpt");
    if (grantpt(master_) != 0)
        return systemReason("grantpt");
    if (unlockpt(master_) != 0)
        return systemReason("unlockpt");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        return systemReason("ptsname_r");
    path_ = name;
    heldSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (heldSlave_ < 0)
        return systemReason("open");
    termios t{};
    if (tcgetattr(heldSlave_, &t) != 0)
        return systemReason("tcgetattr");
    // Outside raw mode the tty would echo, translate line ends and act on control bytes, which
    // ruins binary blocks.
    cfmakeraw(&t);
    if (tcsetattr(heldSlave_, TCSANOW, &t) != 0)
        return systemReason("tcsetattr");
    return std::nullopt;
}

void PtyDevice::send(std::string_view bytes) {
    output_.append(bytes);
    writeQueued();
}

void PtyDevice::writeQueued() {
    while (!failed_ && outputPos_ < output_.size()) {
        const ssize_t n = ::write(master_, output_.data() + outputPos_, output_.size() - outputPos_);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // EAGAIN only means that the line is full for now: the rest stays queued for the next
            // POLLOUT.
            if (errno != EAGAIN)
                fail(systemReason("write"));
            break;
        }
        outputPos_ += static_cast<std::size_t>(n);
    }
    // readByte() asks for POLLOUT unless output_ is empty, so a queue written to its end must be
    // cleared or the poll would keep waking for nothing.
    if (outputPos_ == output_.size()) {
        output_.clear();
        outputPos_ = 0;
    }
}

std::optional<std::uint8_t> PtyDevice::readByte(std::optional<std::chrono::nanoseconds> timeout) {
    if (inputPos_ < input_.size())
        return static_cast<std::uint8_t>(input_[inputPos_++]);
    // Fixed once, so that interrupted waits and writes in between do not lengthen the timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::nanoseconds(0));
    while (!failed_ && !stopRequested()) {
        pollfd p{master_, static_cast<short>(POLLIN | (output_.empty() ? 0 : POLLOUT)), 0};
        timespec remaining{};
        if (timeout)
            remaining = toTimespec(deadline - std::chrono::steady_clock::now());
        const int ready = ppoll(&p, 1, timeout ? &remaining : nullptr, &waitMask());
        if (ready < 0) {
            if (errno != EINTR)
                fail(systemReason("ppoll"));
            continue;
        }
        if (ready == 0)
            return std::nullopt;
        if (p.revents & POLLOUT)
            writeQueued();
        // Input is looked at before a hang-up, so bytes that arrived ahead of it are still
        // delivered.
        if (p.revents & POLLIN) {
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                input_.assign(buffer, static_cast<std::size_t>(n));
                inputPos_ = 1;
                return static_cast<std::uint8_t>(input_[0]);
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR))
                fail(n == 0 ? std::string("read: end of file") : systemReason("read"));
        } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            fail("poll: the line has hung up");
        }
    }
    return std::nullopt;
}

void PtyDevice::fail(const std::string &what) {
    failed_ = true;
    logLine("line failed: " + what);
}
