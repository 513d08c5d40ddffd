#pragma once
// Intel HEX record reader.
//
// Characters inside a record are decoded without any digit test: a code up to '9' gives
// code - 0x30, any other (code AND 0xDF) - 0x37, modulo 256, and a byte is high * 16 + low, so
// "a"-"f" read like "A"-"F" and a stray blank or line end simply decodes to some value. The
// record's checksum is the only guard. Inside a record the end of the input is not tested
// either: past it every character reads as 0xFF. Between records everything up to the next
// ':' is skipped.

#include <array>
#include <cstdint>

#include "hex_input.h"

namespace flashimg {

enum RecordResult : int {
    RecordEnd = -2,             // a record with a count of 0: the rest of the file is not read
    RecordError = -1,           // checksum failure, or no ':' before the end of the input
    RecordData = 0,
    RecordExtendedLinear = 4,   // its 16-bit value is delivered in `address`
};

constexpr std::size_t kRecordDataSize = 255; // the count field's largest value

struct Record {
    std::uint16_t address = 0;
    std::uint8_t count = 0;
    std::array<std::uint8_t, kRecordDataSize> data{};
};

std::uint8_t decodeHexChar(int c);

class RecordReader {
public:
    explicit RecordReader(HexInput &input) : input_(input) {}

    // Reads the next record into `record`; returns a RecordResult or the record's type.
    int readRecord(Record &record);

private:
    HexInput &input_;
};

} // namespace flashimg
