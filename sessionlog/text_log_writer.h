#pragma once
// The text format of the log: received text as it came, each line started with its stamp;
// sent text in lines of its own, marked "> " after the stamp; and lines of the program's own
// (the port opened, a transfer ended). Whichever direction starts a line while the other's
// line is open ends that line with an LF first, so no line holds both.

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

#include "line_stamper.h"

namespace sessionlog {

enum class Direction { Received, Sent };

class TextLogWriter {
public:
    // Appends the log's text for `bytes` to `out`; `stamp` gives the stamp of their lines.
    void add(Direction direction, QByteArrayView bytes, const std::function<QByteArray()> &stamp, QByteArray &out);
    // A whole line of the program's own, after `stamp`.
    void addLine(const QByteArray &stamp, QByteArrayView text, QByteArray &out);

private:
    void takeLineFor(Direction direction, QByteArray &out);

    Direction owner_ = Direction::Received;
    LineStamper received_{QByteArrayLiteral("\n")};
    LineStamper sent_{QByteArrayLiteral("\n")};
};

} // namespace sessionlog
