#pragma once
// Intel HEX record reader.
//
// Every character from the count to the checksum must be a hexadecimal digit ("a"-"f" read
// like "A"-"F"); a record with any other character (a blank, a line end inside it, a stray
// letter) is faulty, as one whose checksum does not come out at 0 is. Inside a record the
// input reads as 0xFF past its end, which is no digit, so a record cut short is faulty too.
// Between records everything up to the next ':' is skipped.

#include <array>
#include <cstdint>

#include "hex_input.h"

namespace flashimg {

enum RecordResult : int {
    RecordEnd = -2,             // a record with a count of 0: the rest of the file is not read
    RecordError = -1,           // a faulty record (see above), or no ':' before the end of the input
    RecordData = 0,
    RecordExtendedSegment = 2,  // its 16-bit segment in `address`; faulty unless it holds two bytes
    RecordExtendedLinear = 4,   // its 16-bit value in `address`
};

constexpr std::size_t kRecordDataSize = 255; // the count field's largest value

struct Record {
    std::uint16_t address = 0;
    std::uint8_t count = 0;
    std::array<std::uint8_t, kRecordDataSize> data{};
};

class RecordReader {
public:
    explicit RecordReader(HexInput &input) : input_(input) {}

    // Reads the next record into `record`; returns a RecordResult or the record's type.
    int readRecord(Record &record);

private:
    HexInput &input_;
};

} // namespace flashimg
