#pragma once
// The two numeric command-line arguments of flashimg.
//
// The start address is strict hexadecimal (1 to 8 digits, no prefix) and refused otherwise;
// the flash size is read the lenient way of C's atoi: blanks, one sign, then digits up to the
// first non-digit, with no digits giving 0. Arithmetic wraps at 32 bits, as the image window
// computed from it does.

#include <cstdint>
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

// Leading decimal number as atoi reads it, modulo 2^32.
std::uint32_t parseLeadingDecimal(std::string_view text);

} // namespace flashimg
