#pragma once
// CRC-32 as zlib, PNG and Ethernet have it (polynomial 0x04C11DB7 reflected, initial value
// and final XOR 0xFFFFFFFF), so that a received file can be checked against its sender's copy.

#include <cstdint>
#include <string_view>

std::uint32_t crc32(std::string_view data);
