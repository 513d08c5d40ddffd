/*
 * Turns the two numeric command-line texts into 32-bit values, with a code or an empty optional
 * standing for text that is refused.
 */
#include "hex_address.h"

#include "hex_digit.h"

namespace flashimg {

HexAddress parseHexAddress(std::string_view text) {
    if (text.size() > 8)
        return {AddressTooLong, 0};
    std::uint32_t value = 0;
    std::uint32_t weight = 1;
    // Goes from the last digit backwards: "1F0" adds 0, then 15 * 16, then 1 * 256, giving 496.
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        const auto c = std::uint8_t(*it);
        if (!isHexDigit(c))
            return {AddressNotHex, 0};
        value += std::uint32_t(hexDigitValue(c)) * weight;
        weight <<= 4;
    }
    return {AddressAccepted, value};
}

std::optional<std::uint32_t> parseFlashSizeKiB(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10u + std::uint32_t(c - '0');
        // With value at most 4194303 before each digit, value * 10 + 9 still fits 32 bits.
        if (value > kMaxFlashKiB) // before it could overflow
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return value;
}

} // namespace flashimg
