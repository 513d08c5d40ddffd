#pragma once
// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection, no final XOR.

#include <cstdint>
#include <string_view>

std::uint16_t crc16Xmodem(std::string_view data);
