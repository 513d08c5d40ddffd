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
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (at < end) {
        // The stretch up to the next line end goes over as it is.
        const char *stop = at;
        while (stop < end && *stop != '\r' && *stop != '\n')
            ++stop;
        if (stop > at) {
            if (addLF_ && previous_ == '\r')
                out += '\n';
            out.append(at, stop - at);
            previous_ = stop[-1];
            at = stop;
            continue;
        }
        const char byte = *at++;
        if (addLF_ && previous_ == '\r' && byte != '\n')
            out += '\n';
        if (addCR_ && byte == '\n' && previous_ != '\r')
            out += '\r';
        out += byte;
        previous_ = byte;
    }
}

} // namespace ansi
