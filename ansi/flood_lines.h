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

// A row of simple lines kept as its bytes until it is taken: most rows of a flood are
// dropped from the history before that, and its cells would take forty times the room.
struct FloodRow {
    QByteArray bytes; // its text and SGR sequences
    Pen pen;          // before them
    Pen fill;         // that scrolled the row in
    int columns = 0;  // of the screen then
};
// An SGR sequence that gives libvterm exactly this pen.
QByteArray penSequence(const Pen &pen);

class FloodLines {
public:
    // libvterm's default colours, which SGR 0, 39 and 49 give.
    void setDefaultColours(const VTermState *state);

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
    // Gives the rows noted from `first` on to `take`, oldest first, with their characters:
    // the first row of all as the cells it shows (it was the screen's bottom row), every
    // other as a FloodRow.
    template <typename Take>
    void build(std::size_t first, int columns, const std::vector<VTermScreenCell> &bottom, Take &&take);
    // A FloodRow's cells, as libvterm would hold them (`columns` of them).
    void cells(const FloodRow &row, std::vector<VTermScreenCell> &cells) const;

private:
    struct Row {
        const char *resume; // where its text begins (an SGR may come first)
        const char *end;    // where the next row's begins, or its line's CR
        Pen pen;            // at `resume`
        Pen fill;           // that scrolled it in; unused for the first
        qsizetype characters;
    };
    // Applies the parameters of one SGR sequence; false for a form not read here.
    bool apply(const char *parameters, const char *final, Pen &pen) const;
    // Prints `bytes` with `pen` into `cells` from column 0, up to the row's end.
    void print(const char *at, const char *end, Pen pen, std::vector<VTermScreenCell> &cells) const;

    VTermColor defaultForeground_{};
    VTermColor defaultBackground_{};
    std::vector<Row> rows_;
    std::vector<VTermScreenCell> cells_;
};

template <typename Take>
void FloodLines::build(std::size_t first, int columns, const std::vector<VTermScreenCell> &bottom, Take &&take) {
    for (std::size_t i = first; i < rows_.size(); ++i) {
        const Row &row = rows_[i];
        if (i == 0) {
            cells_.assign(bottom.begin(), bottom.end());
            print(row.resume, row.end, row.pen, cells_);
            take(cells_.data(), int(row.characters - 1), nullptr, row.characters);
        } else {
            FloodRow compact{QByteArray(row.resume, row.end - row.resume), row.pen, row.fill, columns};
            take(nullptr, 0, &compact, row.characters);
        }
    }
}

} // namespace ansi
