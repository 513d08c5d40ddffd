/*
 * Writes log lines to standard output and turns raw bytes into readable text for them.
 */
#include "board_log.h"

#include <cstdio>

namespace {
const char kHexDigits[] = "0123456789abcdef";

void appendHex(std::string &out, unsigned char byte) {
    // 0x5c gives the digit 5 from its high half and c from its low half.
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}
} // namespace

void logLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string quoted(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        // Where char is signed, 0xFF would be -1; as an unsigned char it is 255 and falls outside
        // the printable range below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            (out += '\\') += c;
        else if (byte >= 0x20 && byte < 0x7F)
            out += c;
        else
            appendHex(out += "\\x", byte);
    }
    return out + '"';
}

std::string hexBytes(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        if (!out.empty())
            out += ' ';
        appendHex(out, static_cast<unsigned char>(c));
    }
    return out;
}
