#pragma once
// One hexadecimal digit, as the start address and every character inside a record must be.
// Both functions are branch-free, so that the record reader's loops over many characters
// stay vectorised.

#include <cstdint>

namespace flashimg {

// Non-zero for 0-9, A-F and a-f, 0 for any other character.
constexpr unsigned isHexDigit(std::uint8_t c) {
    return unsigned(std::uint8_t(c - '0') < 10) | unsigned(std::uint8_t((c | 0x20) - 'a') < 6);
}

// 0 to 15 for a character that isHexDigit accepts ("a"-"f" like "A"-"F"); meaningless otherwise.
constexpr std::uint8_t hexDigitValue(std::uint8_t c) { return std::uint8_t((c & 0xF) + 9 * (c >> 6)); }

} // namespace flashimg
