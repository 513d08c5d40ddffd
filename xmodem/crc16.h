#pragma once
// CRC-16/XMODEM (polynomial 0x1021, initial value 0, no reflection, no final XOR), one byte
// at a time through the 256-entry table, and the 8-bit sum used by checksum-mode blocks.

#include <array>
#include <cstdint>

namespace xmodem {

constexpr std::array<std::uint16_t, 256> makeCrc16Table() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table[i] = std::uint16_t(crc);
    }
    return table;
}

inline constexpr std::array<std::uint16_t, 256> crc16Table = makeCrc16Table();

constexpr std::uint16_t crc16Update(std::uint16_t crc, std::uint8_t byte) {
    return std::uint16_t((crc << 8) ^ crc16Table[((crc >> 8) ^ byte) & 0xFF]);
}

constexpr std::uint16_t crc16(const std::uint8_t *data, int count) {
    std::uint16_t crc = 0;
    for (int i = 0; i < count; ++i)
        crc = crc16Update(crc, data[i]);
    return crc;
}

constexpr std::uint8_t checksum8(const std::uint8_t *data, int count) {
    std::uint8_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum = std::uint8_t(sum + data[i]);
    return sum;
}

} // namespace xmodem
