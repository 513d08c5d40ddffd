#pragma once
// XModem blocks made by hand, to play a sender to the board's receiver, with a CRC worked
// out bit by bit (not the board's table), so that both sides are checked against each other.

#include <QByteArray>

namespace xmodemblocks {

constexpr char SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, NAK = 0x15, CAN = 0x18;

quint16 crc16Xmodem(const QByteArray &data);

// A block with `data` (128 bytes give an SOH block, 1024 an STX block), its number taken
// modulo 256 and its complement, and the CRC high byte first.
QByteArray block(int number, const QByteArray &data);

} // namespace xmodemblocks
