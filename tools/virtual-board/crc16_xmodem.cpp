/*
 * Computes the checksum a byte at a time from a table built at compile time.
 */
#include "crc16_xmodem.h"

#include <array>

namespace {
constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        // For i = 1, seven shifts take 0x0100 to 0x8000 and the eighth applies the polynomial,
        // giving 0x1021 after the cast.
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr auto kTable = makeTable();
} // namespace

std::uint16_t crc16Xmodem(std::string_view data) {
    unsigned crc = 0;
    for (const char c : data)
        crc = ((crc << 8) ^ kTable[((crc >> 8) ^ static_cast<unsigned char>(c)) & 0xFF]) & 0xFFFF;
    return static_cast<std::uint16_t>(crc);
}
