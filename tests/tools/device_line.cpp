/*
 * Puts a terminal device into raw mode and moves bytes over it, reading one at a time through
 * poll. The three public readers share readByte and differ only in when they stop. Its timeout
 * starts anew with each byte, so it bounds the silence between bytes and not the whole call.
 */
#include "device_line.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

DeviceLine::DeviceLine(const QString &path) {
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (fd_ >= 0 && tcgetattr(fd_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
}

DeviceLine::~DeviceLine() { close(); }

bool DeviceLine::write(const QByteArray &data) {
    qsizetype done = 0;
    while (done < data.size()) {
        // The kernel may take only part of the data, so the next round goes on from the first byte
        // not yet written.
        const ssize_t n = ::write(fd_, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

int DeviceLine::readByte(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN))
        return -1;
    // Unsigned, so a received 0xFF returns as 255 and stays distinct from the -1 for no byte.
    unsigned char byte = 0;
    return ::read(fd_, &byte, 1) == 1 ? byte : -1;
}

QByteArray DeviceLine::read(int count, int timeoutMs) {
    QByteArray out;
    int byte = 0;
    while (out.size() < count && (byte = readByte(timeoutMs)) >= 0)
        out += char(byte);
    return out;
}

QByteArray DeviceLine::readThrough(char last, int timeoutMs) {
    QByteArray out;
    int byte = 0;
    while ((byte = readByte(timeoutMs)) >= 0) {
        out += char(byte);
        if (char(byte) == last)
            break;
    }
    return out;
}

QByteArray DeviceLine::readUntilQuiet(int quietMs) {
    QByteArray out;
    int byte = 0;
    while ((byte = readByte(quietMs)) >= 0)
        out += char(byte);
    return out;
}

void DeviceLine::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}
