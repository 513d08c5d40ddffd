#include "line_stamper.h"

#include <algorithm>

namespace sessionlog {

void LineStamper::add(QByteArrayView bytes, const std::function<QByteArray()> &stamp, QByteArray &out) {
    QByteArray stampText;
    bool stamped = false;
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (at != end) {
        if (pendingCr_) {
            pendingCr_ = false;
            open_ = false;
            if (*at == '\n') {
                out.append('\n');
                ++at;
                continue;
            }
            out.append(afterBareCr_);
        }
        if (!open_) {
            if (!stamped) {
                stampText = stamp();
                stamped = true;
            }
            out.append(stampText);
            open_ = true;
        }
        const char *lineEnd = std::find_if(at, end, [](char c) { return c == '\n' || c == '\r'; });
        if (lineEnd == end) {
            out.append(at, end - at);
            break;
        }
        out.append(at, lineEnd - at + 1);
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
