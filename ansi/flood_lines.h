#pragma once
// The lines of a flood read without libvterm, as libvterm 0.1.4 would print them: "simple"
// lines of printable ASCII and SGR sequences ended by CR LF, printed from the bottom row of
// a screen that scrolls whole (no other mode, see print_mode_tracker.h). Long lines wrap at
// the screen's width (pending wrap at the last column, as libvterm's autowrap); a row that
// scrolls in is filled with the whole pen at that moment, as libvterm erases it.
// The SGR forms read here are those whose effect libvterm's pen.c gives plainly; any other
// form (sub-parameters, 38 or 48 without a whole colour, too many parameters) ends the lines.

#include <QByteArray>

#include <vector>

#include <vterm.h>

namespace ansi {

// libvterm's pen, as vterm_state_get_penattr reads it.
struct Pen {
    bool bold = false;
    bool italic = false;
    bool blink = false;
    bool reverse = false;
    bool strike = false;
    int underline = 0;
    int font = 0;
    VTermColor foreground{};
    VTermColor background{};
};

Pen readPen(const VTermState *state);
// An SGR sequence that gives libvterm exactly this pen.
QByteArray penSequence(const Pen &pen);

class FloodLines {
public:
    explicit FloodLines(const VTermState *state);

    // One simple line from `at`: how many rows it takes (1 for an empty line) and whether it
    // prints anything. `next` is set after its CR LF; false when no simple line starts here.
    bool readLine(const char *at, const char *end, int columns, const char *&next, int &rows, bool &prints) const;

    // Reads the simple lines in [from, to), printed into `bottom` (the screen's bottom row,
    // blank) with `pen`, which is left as it is after them; notes every row they leave.
    void note(const char *from, const char *to, int columns, const std::vector<VTermScreenCell> &bottom, Pen &pen);
    // The first of the rows noted that the history keeps: the last ones whose characters
    // (text length plus one) add up to at most `historyLimit`. The history drops the rows
    // before it, and all it held before them, at once.
    std::size_t firstKept(qsizetype historyLimit) const;
    // Builds the rows noted from `first` on, oldest first, and gives each to `take` as its
    // shown cells and its characters.
    template <typename Take>
    void build(std::size_t first, int columns, const std::vector<VTermScreenCell> &bottom, Take &&take);

private:
    struct Row {
        const char *resume; // where its text begins (an SGR may come first)
        Pen pen;            // at `resume`
        Pen fill;           // that scrolled it in; unused for the first
        qsizetype characters;
    };
    // Applies the parameters of one SGR sequence; false for a form not read here.
    bool apply(const char *parameters, const char *final, Pen &pen) const;
    void buildRow(const Row &row, bool first, int columns, const std::vector<VTermScreenCell> &bottom);

    VTermColor defaultForeground_{};
    VTermColor defaultBackground_{};
    std::vector<Row> rows_;
    std::vector<VTermScreenCell> cells_;
    int shown_ = 0; // of the row just built
};

template <typename Take>
void FloodLines::build(std::size_t first, int columns, const std::vector<VTermScreenCell> &bottom, Take &&take) {
    for (std::size_t i = first; i < rows_.size(); ++i) {
        buildRow(rows_[i], i == 0, columns, bottom);
        take(cells_.data(), shown_, rows_[i].characters);
    }
}

} // namespace ansi
