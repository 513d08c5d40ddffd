#pragma once
// The ANSI terminal's state, free of any window: what a VT100/xterm-style terminal holds after
// the bytes a board sent, and what its keys send back.
//
// How it works. libvterm parses the bytes and keeps the screen's cells (cursor moves, erases,
// insert and delete, scroll regions, SGR colours, the alternate screen). This class feeds it
// and reads it back in the form the window shows:
//  - `write` takes received bytes in pieces of any size; a sequence split between two pieces
//    is recognised as a whole one. The line-end conversions ("Add LF", "Add CR") are applied
//    here, before the parser, with their state kept across pieces too.
//  - Lines that scroll off the top of the whole screen become history: `takeScrolledOff`
//    hands them over, oldest first. At most `historyLimit` characters of them wait between
//    two takes; older ones are dropped, so a flood costs the parser's time, not the window's.
//    In a flood of simple lines most rows skip libvterm (the flood path, ansi_terminal.cpp).
//  - `takeDamage` tells which screen rows changed since the last take; `line` reads a row.
//  - Answers the board asked for (cursor position report, device attributes) and the bytes of
//    keys wait in one output that `takeOutput` empties; the window writes them to the port.
// Everything runs on the caller's thread; nothing here blocks.
//
// What libvterm 0.1.4 lacks or gets wrong is mended in front of it (sequence_rewriter.h):
// CSI s / CSI u save and restore the cursor, a restored cursor brings back its character
// sets, SGR 2 gives faint, CSI 3 J erases the lines waiting as history, APC/PM/SOS strings
// are swallowed, UTF-8 is checked there (a character split between pieces is read whole),
// and parameters stay within what its arrays hold; a resize settles the scroll region and
// the saved cursor (ansi_terminal.cpp). Bold does not brighten colours: neither pyte nor
// libvterm does by default (xterm's boldColors would).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

namespace ansi {

struct CellStyle {
    bool bold = false;
    bool faint = false;
    bool italic = false;
    bool underline = false;
    bool reverse = false;
    bool defaultForeground = true; // else `foreground`
    bool defaultBackground = true; // else `background`
    // 0xRRGGBB; the 8, 16 and 256 colours as xterm's palette gives them.
    quint32 foreground = 0;
    quint32 background = 0;
    bool operator==(const CellStyle &) const = default;
};

// A stretch of a line's text in one style; `length` counts QChars of `ScreenLine::text`.
struct StyledRun {
    int length = 0;
    CellStyle style;
    bool operator==(const StyledRun &) const = default;
};

// One row as shown: its text (a wide character once, blank cells as spaces) without the
// trailing blank cells of the default background, and the runs that cover that text in order.
struct ScreenLine {
    QString text;
    QVector<StyledRun> runs;
    bool operator==(const ScreenLine &) const = default;
};

// Rows `first` to `last` (inclusive) changed; `first > last` when none did.
struct RowRange {
    int first = 0;
    int last = -1;
    bool empty() const { return first > last; }
};

enum class Key {
    Up, Down, Left, Right, Home, End, Insert, Delete, PageUp, PageDown,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Tab, Backspace, Enter, Escape
};

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// The screen's size is kept within these bounds (a smaller or larger request is moved in).
// At least two columns: libvterm 0.1.4 writes past a one-column row for a wide character.
inline constexpr int kMaxRows = 500;
inline constexpr int kMinColumns = 2;
inline constexpr int kMaxColumns = 1000;

class AnsiTerminal {
public:
    AnsiTerminal(int rows, int columns);
    ~AnsiTerminal();
    AnsiTerminal(const AnsiTerminal &) = delete;
    AnsiTerminal &operator=(const AnsiTerminal &) = delete;

    // Received bytes, UTF-8; a byte that is not valid UTF-8 shows as U+FFFD.
    void write(QByteArrayView bytes);

    // The flood path (ansi_terminal.cpp) is on unless set off; off, every byte goes through
    // libvterm. It changes nothing but the speed: tests compare the two.
    void setFloodPath(bool on);

    // "Add LF": an LF after every CR not followed by LF; "Add CR": a CR before every LF not
    // preceded by CR. Both off unless set.
    void setLineEndConversions(bool addLF, bool addCR);

    // The screen's size; a smaller one pushes the rows above the cursor into history.
    void resize(int rows, int columns);
    int rows() const;
    int columns() const;

    // Empties the screen and the history still waiting, cursor to the top left; modes and
    // colours as at start ("C&lear screen").
    void clear();

    ScreenLine line(int row) const;
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const;
    // True while the board shows its alternate screen (full-screen programs); nothing
    // scrolls into history then.
    bool alternateScreen() const;

    RowRange takeDamage();
    std::vector<ScreenLine> takeScrolledOff();
    // A line counts its text's length plus one (its line end), so that blank lines count too.
    void setHistoryLimit(qsizetype characters); // default 64000
    // True once after the board erased the saved lines (CSI 3 J, as `clear` sends it): the
    // history waiting was dropped, and the window may drop the history it shows.
    bool takeSavedLinesErased();

    // The bytes a key sends, as the board's modes ask (ESC O A for Up under application
    // cursor keys); Backspace sends BS, Enter CR, Tab 9. They are added to the output.
    void pressKey(Key key, KeyModifiers modifiers = {});
    // Typed text, sent as UTF-8 (control characters as they are).
    void typeText(const QString &text);
    // What waits to be written to the board (answers and keys), emptied by the take.
    QByteArray takeOutput();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ansi
