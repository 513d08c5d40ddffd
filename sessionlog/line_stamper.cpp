#include "line_stamper.h"

#include <cstring>

namespace sessionlog {

namespace {
// The first line end from `at`: a CR, or an LF, or the LF of a CR LF pair; or `end`. Two
// searches for one byte each: a flood's lines are long, and the library's search for a byte
// goes through many at a time.
const char *nextLineEnd(const char *at, const char *end) {
    const auto *lf = static_cast<const char *>(std::memchr(at, '\n', std::size_t(end - at)));
    const char *limit = lf ? lf : end;
    const auto *cr = static_cast<const char *>(std::memchr(at, '\r', std::size_t(limit - at)));
    return cr && cr + 1 != lf ? cr : limit; // a CR LF pair ends at its LF
}

// Appends to a byte array through a pointer of its own, growing the array seldom: a flood
// brings a stamp and a line every 80 bytes or so, and each append of the array's own is a
// call with its checks.
class Appender {
public:
    Appender(QByteArray &out, qsizetype expected) : out_(out), used_(out.size()) { grow(expected); }
    ~Appender() { out_.resize(used_); }
    Appender(const Appender &) = delete;
    Appender &operator=(const Appender &) = delete;

    void put(const char *data, qsizetype size) {
        if (used_ + size > out_.size())
            grow(qMax(size, out_.size()));
        std::memcpy(base_ + used_, data, std::size_t(size));
        used_ += size;
    }
    void put(const QByteArray &bytes) { put(bytes.constData(), bytes.size()); }

private:
    void grow(qsizetype more) {
        out_.resize(used_ + more);
        base_ = out_.data();
    }

    QByteArray &out_;
    qsizetype used_;
    char *base_ = nullptr;
};
} // namespace

void LineStamper::add(QByteArrayView bytes, const std::function<QByteArray()> &stamp, QByteArray &out) {
    QByteArray stampText;
    bool stamped = false;
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    Appender put(out, bytes.size() + bytes.size() / 2);
    while (at != end) {
        if (pendingCr_) {
            pendingCr_ = false;
            open_ = false;
            if (*at == '\n') {
                put.put(at, 1);
                ++at;
                continue;
            }
            put.put(afterBareCr_);
        }
        if (!open_) {
            if (!stamped) {
                stampText = stamp();
                stamped = true;
            }
            put.put(stampText);
            open_ = true;
        }
        const char *lineEnd = nextLineEnd(at, end);
        if (lineEnd == end) {
            put.put(at, end - at);
            break;
        }
        put.put(at, lineEnd - at + 1);
        if (*lineEnd == '\n')
            open_ = false;
        else
            pendingCr_ = true;
        at = lineEnd + 1;
    }
}

void LineStamper::endLine(QByteArray &out) {
    if (!open_)
        return;
    out.append('\n');
    open_ = false;
    pendingCr_ = false;
}

} // namespace sessionlog
