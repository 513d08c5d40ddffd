#pragma once
// One hexadecimal digit, as the start address and every character inside a record must be.

#include <cstdint>

namespace flashimg {

constexpr std::uint8_t kNotHexDigit = 0xFF;

// 0-9, A-F and a-f give 0 to 15; any other character gives kNotHexDigit. Branch-free, so that
// the record reader's loops over many characters stay vectorised.
constexpr std::uint8_t hexDigitValue(std::uint8_t c) {
    const auto decimal = std::uint8_t(c - '0');
    const auto letter = std::uint8_t((c | 0x20) - 'a');
    return decimal < 10 ? decimal : letter < 6 ? std::uint8_t(letter + 10) : kNotHexDigit;
}

} // namespace flashimg
