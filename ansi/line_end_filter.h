#pragma once
// "Add LF" and "Add CR" on received bytes that come in pieces: an LF after every CR not
// followed by LF, a CR before every LF not preceded by CR, judged on the bytes as received.
//
// Whether a CR at the end of a piece needs an LF depends on the next byte, which has not
// come yet. The CR itself goes on at once (the cursor is at the line's start without delay);
// the LF it may need is added in front of the next piece when that does not start with LF.
// So nothing is held back, and a CR followed by LF split between two pieces is one line end.

#include <QByteArray>
#include <QByteArrayView>

namespace ansi {

class LineEndFilter {
public:
    void setConversions(bool addLF, bool addCR);
    bool converts() const { return addLF_ || addCR_; }
    // Appends `bytes` to `out` with the conversions applied.
    void convert(QByteArrayView bytes, QByteArray &out);

private:
    bool addLF_ = false;
    bool addCR_ = false;
    char previous_ = 0; // the last byte of the pieces so far
};

} // namespace ansi
