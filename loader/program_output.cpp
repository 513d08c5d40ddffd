/*
 * Cuts output into lines as it comes: whole lines go through finishLine, the rest waits in
 * current_ for the next piece.
 */
#include "program_output.h"

namespace loader {

void LastOutputLine::add(QByteArrayView output) {
    qsizetype end = 0;
    while (!closed_ && (end = output.indexOf('\n')) >= 0) {
        current_ += output.first(end);
        finishLine();
        output = output.sliced(end + 1);
    }
    if (!closed_)
        current_ += output;
}

void LastOutputLine::finishLine() {
    const QByteArray line = current_.trimmed();
    current_.clear();
    if (!closingLine_.isEmpty() && line == closingLine_)
        closed_ = true;
    else if (!line.isEmpty())
        lastDone_ = line;
}

QByteArray LastOutputLine::text() const {
    const QByteArray unfinished = current_.trimmed();
    // An unfinished line wins over the last finished one, unless it is blank or the closing line.
    return unfinished.isEmpty() || unfinished == closingLine_ ? lastDone_ : unfinished;
}

} // namespace loader
