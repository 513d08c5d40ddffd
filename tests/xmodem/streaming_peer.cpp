/*
 * Plays either end of a streamed transfer directly on a file descriptor. Both roles rest on the
 * same helpers, which move whole byte counts and give up on an error or a silent line. No state
 * outlives a call, and a bad block ends the reception, since nothing here asks for one again.
 */
#include "streaming_peer.h"

#include <poll.h>
#include <unistd.h>

#include "xmodem_frames.h"

namespace xmtest {

namespace {
constexpr int kQuietMs = 10000;

bool readExactly(int fd, char *out, qsizetype count) {
    while (count > 0) {
        pollfd p{fd, POLLIN, 0};
        // The limit starts afresh for each piece that arrives, so it bounds a silence and not the
        // whole read.
        if (::poll(&p, 1, kQuietMs) <= 0)
            return false;
        const ssize_t n = ::read(fd, out, size_t(count));
        if (n <= 0)
            return false;
        out += n;
        count -= n;
    }
    return true;
}

int readByte(int fd) {
    char c;
    // The cast keeps a received 0xFF at 255, apart from the -1 that means failure.
    return readExactly(fd, &c, 1) ? (unsigned char)c : -1;
}

bool writeAll(int fd, const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
} // namespace

bool streamFile(int fd, const QByteArray &data) {
    if (readByte(fd) != 'G')
        return false;
    const QByteArray body = padded(data, 1024);
    for (qsizetype at = 0; at < body.size(); at += 1024)
        if (!writeAll(fd, block(int(at / 1024 + 1), body.mid(at, 1024), 1024, Check::Crc)))
            return false;
    for (int tries = 0; tries < 10; ++tries) {
        if (!writeAll(fd, QByteArray(1, '\x04')))
            return false;
        const int reply = readByte(fd);
        if (reply == 0x06)
            return true;
        // CAN or a dead line ends it; after another reply, such as NAK, EOT goes out again, ten
        // times at the most.
        if (reply == 0x18 || reply < 0)
            return false;
    }
    return false;
}

QByteArray receiveStream(int fd, bool &ok) {
    ok = false;
    if (!writeAll(fd, "G"))
        return {};
    QByteArray data;
    for (int expected = 1;; ++expected) {
        const int header = readByte(fd);
        if (header == 0x04)
            break;
        const int size = header == 0x01 ? 128 : header == 0x02 ? 1024 : 0;
        if (size == 0)
            return {};
        QByteArray frame(2 + size + 2, '\0');
        if (!readExactly(fd, frame.data(), frame.size()))
            return {};
        const QByteArray blockData = frame.mid(2, size);
        // Block numbers wrap at 256: for the 257th block the frame must carry 1 and its complement
        // 254.
        if ((frame[0] & 0xFF) != (expected & 0xFF) || (frame[1] & 0xFF) != 255 - (expected & 0xFF) ||
            frame.right(2) != checkBytes(blockData, Check::Crc))
            return {};
        data += blockData;
    }
    ok = writeAll(fd, QByteArray(1, '\x06'));
    return data;
}

} // namespace xmtest
