#pragma once
// CRC-16/XMODEM (polynomial 0x1021, initial value 0, no reflection, no final XOR) and the
// 8-bit sum used by checksum-mode blocks.
//
// The CRC takes eight bytes a step through eight tables ("slicing"): a byte's share of the
// register depends only on the byte and on how many bytes follow it in the step, so the
// eight shares are looked up independently and XORed. A byte at a time, each step waits for
// the one before it, which made the check the largest cost of a streamed block.

#include <array>
#include <cstdint>

namespace xmodem {

// crc16Tables[k][b]: the register after the byte b followed by k zero bytes, from 0.
constexpr std::array<std::array<std::uint16_t, 256>, 8> makeCrc16Tables() {
    std::array<std::array<std::uint16_t, 256>, 8> tables{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        tables[0][i] = std::uint16_t(crc);
    }
    for (unsigned k = 1; k < 8; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned before = tables[k - 1][i];
            tables[k][i] = std::uint16_t((before << 8) ^ tables[0][before >> 8]);
        }
    return tables;
}

inline constexpr std::array<std::array<std::uint16_t, 256>, 8> crc16Tables = makeCrc16Tables();

constexpr std::uint16_t crc16Update(std::uint16_t crc, std::uint8_t byte) {
    return std::uint16_t((crc << 8) ^ crc16Tables[0][((crc >> 8) ^ byte) & 0xFF]);
}

constexpr std::uint16_t crc16(const std::uint8_t *data, int count) {
    const auto &t = crc16Tables;
    std::uint16_t crc = 0;
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint8_t *p = data + i;
        crc = std::uint16_t(t[7][(crc >> 8) ^ p[0]] ^ t[6][(crc & 0xFF) ^ p[1]] ^ t[5][p[2]] ^ t[4][p[3]] ^
                            t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    for (; i < count; ++i)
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
