/*
 * Opens a pseudo-terminal, makes both ends raw, and passes bytes through the master end with
 * poll-guarded reads and a write loop that handles partial writes. The constructor sets the
 * descriptors that the other methods use, and -1 marks an end as closed or never opened.
 */
#include "pty_pair.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

namespace {
void makeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}
} // namespace

PtyPair::PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        return;
    // Both calls must succeed before the slave can be opened by name.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    path_ = QString::fromLocal8Bit(name);
    heldSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    makeRaw(master_);
    if (heldSlave_ >= 0)
        makeRaw(heldSlave_);
}

PtyPair::~PtyPair() {
    closeHeldSlave();
    closeMaster();
}

bool PtyPair::write(const QByteArray &data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(master_, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The master is opened blocking, so this arises only if O_NONBLOCK was set later; wait
            // up to 100 ms for room, then retry.
            if (errno == EAGAIN) {
                pollfd p{master_, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        done += n;
    }
    return true;
}

QByteArray PtyPair::read(int count, int timeoutMs) {
    QByteArray out;
    char buf[65536];
    while (out.size() < count) {
        pollfd p{master_, POLLIN, 0};
        // The timeout starts anew for each chunk, so a slow trickle can make the call last far
        // longer than timeoutMs.
        const int r = ::poll(&p, 1, timeoutMs);
        if (r <= 0 || !(p.revents & POLLIN))
            break;
        const ssize_t n = ::read(master_, buf, std::min<size_t>(sizeof buf, size_t(count - out.size())));
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

QByteArray PtyPair::readUntilQuiet(int quietMs) {
    QByteArray out;
    for (;;) {
        // Ends only on an empty part: after the last byte one quiet period returns that part and a
        // second one returns nothing.
        const QByteArray part = read(65536, quietMs);
        if (part.isEmpty())
            return out;
        out += part;
    }
}

void PtyPair::closeHeldSlave() {
    if (heldSlave_ >= 0) {
        ::close(heldSlave_);
        heldSlave_ = -1;
    }
}

void PtyPair::closeMaster() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

} // namespace testsupport
