/*
 * Puts received and sent bytes into one text by letting one direction own the open line at a time:
 * on a change of direction the former owner's stamper ends its line before the new owner adds
 * anything.
 */
#include "text_log_writer.h"

namespace sessionlog {

namespace {
const QByteArray kSentMark = QByteArrayLiteral("> ");
}

void TextLogWriter::takeLineFor(Direction direction, QByteArray &out) {
    if (direction == owner_)
        return;
    (owner_ == Direction::Received ? received_ : sent_).endLine(out);
    owner_ = direction;
}

void TextLogWriter::add(Direction direction, QByteArrayView bytes, const std::function<QByteArray()> &stamp,
                        QByteArray &out) {
    // Returns before the line changes hands, so an empty chunk doesn't end the other direction's
    // line.
    if (bytes.isEmpty())
        return;
    takeLineFor(direction, out);
    if (direction == Direction::Received)
        received_.add(bytes, stamp, out);
    else
        sent_.add(bytes, [&stamp] { return stamp() + kSentMark; }, out);
}

void TextLogWriter::addLine(const QByteArray &stamp, QByteArrayView text, QByteArray &out) {
    received_.endLine(out);
    sent_.endLine(out);
    out.append(stamp);
    out.append(text);
    out.append('\n');
}

} // namespace sessionlog
