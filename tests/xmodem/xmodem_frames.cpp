/*
 * Builds the frames a scripted peer sends and the contents a test expects to find afterwards.
 * block() cuts or fills its data to one block and takes checkBytes() over the filled body, so the
 * padding counts in the check value. The functions share no state, and pattern() gives the same
 * bytes for the same size and seed.
 */
#include "xmodem_frames.h"

#include "crc16.h"

namespace xmtest {

QByteArray checkBytes(const QByteArray &data, Check check) {
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(data.constData());
    if (check == Check::Sum)
        return QByteArray(1, char(xmodem::checksum8(bytes, int(data.size()))));
    const std::uint16_t crc = xmodem::crc16(bytes, int(data.size()));
    // The CRC travels high byte first.
    return QByteArray().append(char(crc >> 8)).append(char(crc & 0xFF));
}

QByteArray block(int number, const QByteArray &data, int size, Check check, char pad) {
    QByteArray body = data.left(size);
    body.append(QByteArray(size - body.size(), pad));
    QByteArray out;
    out.append(char(size == 128 ? 0x01 : 0x02));
    out.append(char(number & 0xFF));
    // Number and complement add up to 255 even after the number wraps: block 257 goes out as 1 and
    // 254.
    out.append(char(255 - (number & 0xFF)));
    out.append(body);
    out.append(checkBytes(body, check));
    return out;
}

QByteArray padded(const QByteArray &data, int size, char pad) {
    // Rounds up: 3000 bytes in blocks of 1024 give 3 blocks, 3072 bytes, while an exact multiple
    // gains nothing.
    const qsizetype blocks = data.isEmpty() ? 1 : (data.size() + size - 1) / size;
    QByteArray out = data;
    out.append(QByteArray(blocks * size - data.size(), pad));
    return out;
}

QByteArray pattern(qsizetype size, int seed) {
    QByteArray data(size, '\0');
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on each platform.
        // The byte comes from the upper half because the low bits of such a generator repeat
        // quickly.
        x = x * 1103515245u + 12345u;
        data[i] = char(x >> 16);
    }
    return data;
}

bool holdsExactly(const QByteArray &file, const QByteArray &data, char pad) {
    if (!file.startsWith(data) || file.size() - data.size() >= 1024)
        return false;
    for (qsizetype i = data.size(); i < file.size(); ++i)
        if (file[i] != pad)
            return false;
    return true;
}

} // namespace xmtest
