/*
 * Turns a byte count into a percentage, then rewrites one line or prints a new one when the tenth
 * changes.
 */
#include "progress_line.h"

void ProgressLine::update(qint64 bytes) {
    // A total of zero counts as 100%; 150 of 200 bytes gives 75, so tenth 7.
    const int percent = total_ > 0 ? int(qMin<qint64>(bytes, total_) * 100 / total_) : 100;
    if (redraw_) {
        std::fprintf(out_, "\rsent %lld of %lld bytes (%d%%)", qlonglong(bytes), qlonglong(total_), percent);
        drawn_ = true;
    } else if (percent / 10 != lastTenth_) {
        lastTenth_ = percent / 10;
        std::fprintf(out_, "sent %lld of %lld bytes (%d%%)\n", qlonglong(bytes), qlonglong(total_), percent);
    }
    std::fflush(out_);
}

void ProgressLine::finish() {
    if (drawn_)
        std::fputc('\n', out_);
    drawn_ = false;
    std::fflush(out_);
}
