/*
 * Builds the blocks the tests send: block() puts a start byte, the number and its complement
 * before the data and adds the CRC that crc16Xmodem works out over the data alone.
 */
#include "xmodem_blocks.h"

namespace xmodemblocks {

quint16 crc16Xmodem(const QByteArray &data) {
    quint16 crc = 0;
    for (const char c : data) {
        crc ^= quint16(quint8(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QByteArray block(int number, const QByteArray &data) {
    // Number 256 becomes 0, with the complement 255.
    const quint8 n = quint8(number & 0xFF);
    const quint16 crc = crc16Xmodem(data);
    QByteArray out;
    out += data.size() == 1024 ? STX : SOH;
    out += char(n);
    out += char(255 - n);
    out += data;
    out += char(crc >> 8);
    out += char(crc & 0xFF);
    return out;
}

} // namespace xmodemblocks
