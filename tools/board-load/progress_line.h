#pragma once
// The transfer's progress on one line: redrawn in place on a terminal, and as plain lines at
// every tenth of the image elsewhere (a log, a Makefile's output).

#include <QtGlobal>
#include <cstdio>

class ProgressLine {
public:
    ProgressLine(std::FILE *out, bool redraw) : out_(out), redraw_(redraw) {}

    void setTotal(qint64 bytes) { total_ = bytes; }
    void update(qint64 bytes);
    // Ends a redrawn line, so what follows starts on a line of its own.
    void finish();

private:
    std::FILE *out_;
    bool redraw_;
    qint64 total_ = 0;
    int lastTenth_ = -1;
    bool drawn_ = false;
};
