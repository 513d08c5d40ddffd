#pragma once
// Puts a stamp before the first byte of every line of a byte stream that comes in pieces.
// A line ends after an LF, or after a CR that no LF follows (boards that end lines with CR
// alone); a CR LF pair split between two pieces is still one line end. The stamp is asked
// for only when a line starts, so its time is that of the line's first byte.

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace sessionlog {

class LineStamper {
public:
    // `afterBareCr` is put between a line ended by a CR alone and the next line's stamp
    // (the log's LF, so that every line of the file is a line; nothing on the screen).
    explicit LineStamper(QByteArray afterBareCr = {}) : afterBareCr_(std::move(afterBareCr)) {}

    // Appends `bytes` to `out`, each line started with `stamp()`; `stamp` is called at most
    // once a call, the pieces' lines all having arrived together.
    void add(QByteArrayView bytes, const std::function<QByteArray()> &stamp, QByteArray &out);
    // True while a line has bytes but no end yet.
    bool lineOpen() const { return open_; }
    // Ends a line in progress with an LF, so that something else can start a line of its own.
    void endLine(QByteArray &out);

private:
    QByteArray afterBareCr_;
    bool open_ = false;      // the current line has bytes
    bool pendingCr_ = false; // its last byte is a CR: an LF next belongs to its end
};

} // namespace sessionlog
