#pragma once
// The two numeric command-line arguments of flashimg.
//
// Both are strict and refused otherwise: the start address is 1 to 8 hexadecimal digits with
// no prefix, the flash size decimal digits only (no blanks, no sign) giving 1 to kMaxFlashKiB.

#include <cstdint>
#include <optional>
#include <string_view>

namespace flashimg {

enum AddressCode : int {
    AddressAccepted = 1,
    AddressTooLong = 2, // more than 8 characters; tested before any character is looked at
    AddressNotHex = 4,  // a character other than 0-9, A-F, a-f
};

struct HexAddress {
    int code;
    std::uint32_t value;
};

HexAddress parseHexAddress(std::string_view text);

// The largest flash size whose window in bytes is still a 32-bit value (4 GiB less 1 KiB).
// Windows beyond the 512 KiB image are kept: they are a flash's real size, and what lies past
// the image is refused like anything outside the window.
constexpr std::uint32_t kMaxFlashKiB = 4194303;

// The flash size in KiB, or nothing when the text is not a decimal number in 1..kMaxFlashKiB.
std::optional<std::uint32_t> parseFlashSizeKiB(std::string_view text);

} // namespace flashimg
