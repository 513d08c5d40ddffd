#include "line_end_filter.h"

namespace ansi {

void LineEndFilter::setConversions(bool addLF, bool addCR) {
    if (addLF == addLF_ && addCR == addCR_)
        return;
    addLF_ = addLF;
    addCR_ = addCR;
    previous_ = 0; // bytes that came while off are not looked back at
}

void LineEndFilter::convert(QByteArrayView bytes, QByteArray &out) {
    out.reserve(out.size() + bytes.size() + bytes.size() / 8 + 1);
    for (const char byte : bytes) {
        if (addLF_ && previous_ == '\r' && byte != '\n')
            out += '\n';
        if (addCR_ && byte == '\n' && previous_ != '\r')
            out += '\r';
        out += byte;
        previous_ = byte;
    }
}

} // namespace ansi
