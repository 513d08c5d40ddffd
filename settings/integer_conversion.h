#pragma once
// The one conversion from text to integer that the whole program uses.
//
// Accepted: leading blanks (the space character), at most one sign, then either decimal
// digits or a hexadecimal prefix ("$", "x", "X", "0x", "0X") followed by hexadecimal digits.
// Nothing may follow the digits, and the signed value must lie in the 32-bit range, so
// "$80000000" fails while "-$80000000" gives the lowest value.
//
// `toInteger` is for texts the user gave: a failure throws IntegerConversionError, whose text
// the program's error report shows. `toIntegerOr` is for settings values, which fall back to
// their default without a word.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace settings {

class IntegerConversionError : public std::runtime_error {
public:
    // The message quotes `text` as it was given, blanks included.
    explicit IntegerConversionError(const QString &text);
};

std::int32_t toInteger(const QString &text);

std::int32_t toIntegerOr(QByteArrayView text, std::int32_t fallback);

} // namespace settings
