/*
 * Turns bytes into rows of text and tells the caller how to update the end of what is shown. add
 * takes back the unfinished row of the last call, appends the rows now full, then the new
 * unfinished one, whose length it keeps for the next call.
 */
#include "hex_dump.h"

namespace sessionlog {

namespace {
constexpr char kDigits[] = "0123456789abcdef";
}

QByteArray HexDump::rowText() const {
    QByteArray text = rowStamp_;
    // A full row adds 78 characters to the stamp: 8 + 2 + 49 + 2 + 16 + 1.
    text.reserve(text.size() + 80);
    text.append(QByteArray::number(offset_, 16).rightJustified(8, '0'));
    text.append("  ");
    for (int i = 0; i < kRowBytes; ++i) {
        if (i == kRowBytes / 2)
            text.append(' ');
        if (i < row_.size()) {
            const auto byte = static_cast<unsigned char>(row_[i]);
            text.append(kDigits[byte >> 4]);
            text.append(kDigits[byte & 15]);
            text.append(' ');
        } else {
            // Blanks as wide as a byte keep the bar in its column.
            text.append("   ");
        }
    }
    text.append(" |");
    for (const char c : row_)
        text.append(c >= 0x20 && c < 0x7f ? c : '.');
    text.append('|');
    return text;
}

HexDump::Change HexDump::add(QByteArrayView bytes, const std::function<QByteArray()> &stamp) {
    Change change;
    change.removeBack = shownLength_;
    QByteArray stampText;
    bool stamped = false;
    for (const char byte : bytes) {
        if (row_.isEmpty()) {
            if (!stamped) {
                stampText = stamp();
                stamped = true;
            }
            rowStamp_ = stampText;
        }
        row_.append(byte);
        if (row_.size() == kRowBytes) {
            change.append.append(rowText());
            change.append.append("\r\n");
            offset_ += kRowBytes;
            row_.clear();
        }
    }
    // Stays 0 when the bytes end on a full row, which is final and never taken back.
    shownLength_ = 0;
    if (!row_.isEmpty()) {
        const QByteArray unfinished = rowText();
        change.append.append(unfinished);
        shownLength_ = unfinished.size();
    }
    return change;
}

void HexDump::restart() {
    offset_ = 0;
    row_.clear();
    shownLength_ = 0;
}

} // namespace sessionlog
