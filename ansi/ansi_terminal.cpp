#include "ansi_terminal.h"

#include <vterm.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <optional>
#include <utility>

#include "flood_lines.h"
#include "key_bytes.h"
#include "line_end_filter.h"
#include "print_mode_tracker.h"
#include "screen_line_builder.h"
#include "sequence_rewriter.h"

namespace ansi {

namespace {

int boundedRows(int rows) { return std::clamp(rows, 1, kMaxRows); }
int boundedColumns(int columns) { return std::clamp(columns, kMinColumns, kMaxColumns); }

// The flood path needs a screen this wide: no character of width 2 or less can then leave
// libvterm's pending wrap at column 0, where this side cannot see it.
constexpr int kMinFloodColumns = 6;
// libvterm 0.1.4 pushes no line into the history from a screen of one row (it erases it).
constexpr int kMinFloodScreenRows = 2;
// Fewer rows than this are not worth what the flood path costs (a screenful of scrolls).
constexpr int kMinFloodRows = 32;

} // namespace

struct AnsiTerminal::State {
    State(int rows, int columns);
    ~State() { vterm_free(vterm); }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    void feed(QByteArrayView bytes);
    void input(const char *from, const char *to);
    bool skipFlood();
    void damageRows(int first, int end);
    void damageAll() { damageRows(0, rows); }
    void pushLine(int columns, const VTermScreenCell *cells);
    void pushCells(const VTermScreenCell *cells, int shown, qsizetype characters);
    void dropHistoryOverLimit();
    void dropHistory();

    static int onDamage(VTermRect rect, void *user);
    static int onMoveRect(VTermRect dest, VTermRect source, void *user);
    static int onTermProp(VTermProp prop, VTermValue *value, void *user);
    static int onPushLine(int columns, const VTermScreenCell *cells, void *user);
    static void onOutput(const char *bytes, size_t length, void *user);

    VTerm *vterm = nullptr;
    VTermScreen *screen = nullptr;
    VTermState *state = nullptr;
    int rows = 0;
    int columns = 0;

    LineEndFilter lineEnds;
    SequenceRewriter rewriter;
    QByteArray converted; // reused for every piece
    QByteArray rewritten;
    QByteArray output;

    // The flood path (see `feed`).
    bool floodPath = true;
    PrintModeTracker printModes;
    FloodLines flood;
    struct SimpleLine {
        const char *start;
        const char *next;
        int rows;
        bool prints;
    };
    std::vector<SimpleLine> simpleLines;
    std::vector<VTermScreenCell> bottomCells;
    int pushesToDiscard = 0;

    // Lines scrolled off are kept as libvterm's cells and built only when taken: in a
    // flood most of them are dropped over the limit before the window's next take.
    struct PushedRow {
        std::vector<VTermScreenCell> cells; // up to the last that shows something
        qsizetype characters = 0; // of its line, plus one for the line end
        std::optional<FloodRow> flood; // instead of the cells, for a row of the flood path
    };
    void pushRow(PushedRow row);
    std::deque<PushedRow> history;
    qsizetype historyCharacters = 0;
    qsizetype historyLimit = 64000;
    std::vector<VTermScreenCell> spareCells; // of the last row dropped, for the next pushed
    mutable std::vector<VTermScreenCell> rowCells; // a screen row's, while `line` reads it
    bool savedLinesErased = false;

    int damageFirst = INT_MAX;
    int damageLast = -1;
    bool cursorVisible = true;
    bool alternateScreen = false;
};

int AnsiTerminal::State::onDamage(VTermRect rect, void *user) {
    static_cast<State *>(user)->damageRows(rect.start_row, rect.end_row);
    return 1;
}

int AnsiTerminal::State::onMoveRect(VTermRect dest, VTermRect, void *user) {
    static_cast<State *>(user)->damageRows(dest.start_row, dest.end_row);
    return 1;
}

int AnsiTerminal::State::onTermProp(VTermProp prop, VTermValue *value, void *user) {
    auto *state = static_cast<State *>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE)
        state->cursorVisible = value->boolean;
    else if (prop == VTERM_PROP_ALTSCREEN)
        state->alternateScreen = value->boolean;
    return 1;
}

int AnsiTerminal::State::onPushLine(int columns, const VTermScreenCell *cells, void *user) {
    static_cast<State *>(user)->pushLine(columns, cells);
    return 1;
}

void AnsiTerminal::State::onOutput(const char *bytes, size_t length, void *user) {
    static_cast<State *>(user)->output.append(bytes, qsizetype(length));
}

AnsiTerminal::State::State(int rowCount, int columnCount)
    : rows(boundedRows(rowCount)), columns(boundedColumns(columnCount)) {
    vterm = vterm_new(rows, columns);
    vterm_set_utf8(vterm, 1);
    vterm_output_set_callback(vterm, onOutput, this);
    state = vterm_obtain_state(vterm);
    screen = vterm_obtain_screen(vterm);
    static const VTermScreenCallbacks callbacks = {
        .damage = onDamage,
        .moverect = onMoveRect,
        .movecursor = nullptr,
        .settermprop = onTermProp,
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline = onPushLine,
        .sb_popline = nullptr, // history has been handed over: a taller screen gets blank rows
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_enable_altscreen(screen, 1);
    // Damage is gathered over a whole piece and told at its end, not cell by cell.
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_reset(screen, 1);
    flood.setDefaultColours(state);
}

void AnsiTerminal::State::input(const char *from, const char *to) {
    if (from < to)
        vterm_input_write(vterm, from, size_t(to - from));
}

// The flood path. Most lines of a flood only pass through the screen into the history, where
// most are dropped over the limit; libvterm copies the whole screen at each of them. So where
// libvterm is about to print many simple lines (flood_lines.h) from the bottom row with plain
// modes (print_mode_tracker.h), their rows are built here and go straight to the history;
// libvterm gets only the last screenful of them, which leaves it with exactly the screen,
// cursor and pen of a run over all of them. The history gets the same rows too:
//  - the screen rows above the bottom one, which the first lines would scroll off, are
//    scrolled off by plain LFs (in the pen after the lines, as the last one scrolls in the
//    row the rest begins on); the bottom row's scroll is dropped, as the lines overwrite it;
//  - then the rows built here;
//  - then, as libvterm prints the last screenful from the bottom row, its first rows - 1
//    scrolls would push the rows built here again: they are dropped.
// The last printing line stays with libvterm, so that a combining character later finds the
// glyph it would.
void AnsiTerminal::State::feed(QByteArrayView bytes) {
    const char *fed = bytes.data();
    const char *const end = fed + bytes.size();
    const char *at = fed;
    while (floodPath && columns >= kMinFloodColumns && rows >= kMinFloodScreenRows) {
        at = printModes.findPlainLineStart(at, end);
        if (at == end)
            break;
        simpleLines.clear();
        SimpleLine line{at, nullptr, 0, false};
        int rowsInAll = 0;
        while (flood.readLine(line.start, end, columns, line.next, line.rows, line.prints)) {
            simpleLines.push_back(line);
            rowsInAll += line.rows;
            line.start = line.next;
        }
        if (simpleLines.empty())
            continue;
        if (rowsInAll >= rows - 1 + kMinFloodRows) {
            input(fed, at);
            fed = skipFlood() ? simpleLines.back().next : at;
        }
        at = simpleLines.back().next;
        printModes.passedSimpleLines();
    }
    input(fed, end);
}

// Takes the flood path over `simpleLines` when libvterm's screen allows it there; returns
// whether it fed libvterm all of them.
bool AnsiTerminal::State::skipFlood() {
    VTermPos cursor;
    vterm_state_get_cursorpos(state, &cursor);
    if (cursor.col != 0 || alternateScreen)
        return false;
    // Lines printed while the cursor is above the bottom row go to libvterm.
    std::size_t first = 0;
    for (int advanced = 0; advanced < rows - 1 - cursor.row && first < simpleLines.size(); ++first)
        advanced += simpleLines[first].rows;
    std::size_t last = simpleLines.size();
    for (int advanced = 0; advanced < rows - 1 && last > first;)
        advanced += simpleLines[--last].rows;
    std::size_t printing = simpleLines.size();
    while (printing > first && !simpleLines[printing - 1].prints)
        --printing;
    if (printing > first)
        last = std::min(last, printing - 1);
    int floodRows = 0;
    for (std::size_t i = first; i < last; ++i)
        floodRows += simpleLines[i].rows;
    if (floodRows < kMinFloodRows)
        return false;
    const char *const floodStart = simpleLines[first].start;
    const char *const floodEnd = simpleLines[last].start;
    input(simpleLines.front().start, floodStart);
    vterm_state_get_cursorpos(state, &cursor);
    const VTermLineInfo *bottomInfo = vterm_state_get_lineinfo(state, rows - 1);
    bottomCells.resize(std::size_t(columns));
    bool blank = cursor.row == rows - 1 && cursor.col == 0 && !bottomInfo->doublewidth && !bottomInfo->doubleheight;
    for (int column = 0; blank && column < columns; ++column) {
        vterm_screen_get_cell(screen, VTermPos{rows - 1, column}, &bottomCells[std::size_t(column)]);
        blank = bottomCells[std::size_t(column)].chars[0] == 0;
    }
    if (!blank) {
        input(floodStart, simpleLines.back().next);
        return true;
    }
    Pen pen = readPen(state);
    flood.note(floodStart, floodEnd, columns, bottomCells, pen);
    const QByteArray scroll = penSequence(pen) + QByteArray(rows - 1, '\n');
    input(scroll.cbegin(), scroll.cend());
    static constexpr char kLineFeed = '\n';
    pushesToDiscard = 1;
    input(&kLineFeed, &kLineFeed + 1);
    const std::size_t firstKept = flood.firstKept(historyLimit);
    if (firstKept > 0)
        dropHistory();
    flood.build(firstKept, columns, bottomCells,
                [this](const VTermScreenCell *cells, int shown, FloodRow *row, qsizetype characters) {
                    if (row)
                        pushRow(PushedRow{{}, characters, std::move(*row)});
                    else
                        pushCells(cells, shown, characters);
                });
    pushesToDiscard = rows - 1;
    damageAll();
    input(floodEnd, simpleLines.back().next);
    return true;
}

void AnsiTerminal::State::damageRows(int first, int end) {
    damageFirst = std::min(damageFirst, first);
    damageLast = std::max(damageLast, end - 1);
}

void AnsiTerminal::State::pushLine(int cellCount, const VTermScreenCell *cells) {
    if (pushesToDiscard > 0) {
        --pushesToDiscard;
        return;
    }
    // Only the cells that show something are kept; the rest are the line's trailing blanks.
    const int shown = shownCells(cells, cellCount);
    pushCells(cells, shown, textLength(cells, shown) + 1);
}

void AnsiTerminal::State::pushCells(const VTermScreenCell *cells, int shown, qsizetype characters) {
    PushedRow row{std::move(spareCells), characters, std::nullopt};
    row.cells.assign(cells, cells + shown);
    pushRow(std::move(row));
}

void AnsiTerminal::State::pushRow(PushedRow row) {
    historyCharacters += row.characters;
    history.push_back(std::move(row));
    dropHistoryOverLimit();
}

void AnsiTerminal::State::dropHistoryOverLimit() {
    while (historyCharacters > historyLimit && !history.empty()) {
        historyCharacters -= history.front().characters;
        spareCells = std::move(history.front().cells);
        history.pop_front();
    }
}

void AnsiTerminal::State::dropHistory() {
    history.clear();
    historyCharacters = 0;
}

AnsiTerminal::AnsiTerminal(int rows, int columns) : state_(std::make_unique<State>(rows, columns)) {}

AnsiTerminal::~AnsiTerminal() = default;

void AnsiTerminal::write(QByteArrayView bytes) {
    State &s = *state_;
    if (s.lineEnds.converts()) {
        s.converted.resize(0);
        s.lineEnds.convert(bytes, s.converted);
        bytes = s.converted;
    }
    s.rewritten.resize(0);
    s.rewriter.rewrite(bytes, s.rewritten);
    const qsizetype erasedAt = s.rewriter.takeSavedLinesErasedAt();
    if (erasedAt >= 0) {
        // Lines scrolled off before the last CSI 3 J are erased; those after it stay.
        s.feed(QByteArrayView(s.rewritten).first(erasedAt));
        s.dropHistory();
        s.savedLinesErased = true;
        s.feed(QByteArrayView(s.rewritten).sliced(erasedAt));
    } else {
        s.feed(s.rewritten);
    }
    vterm_screen_flush_damage(s.screen);
}

void AnsiTerminal::setFloodPath(bool on) { state_->floodPath = on; }

void AnsiTerminal::setLineEndConversions(bool addLF, bool addCR) {
    state_->lineEnds.setConversions(addLF, addCR);
}

void AnsiTerminal::resize(int rows, int columns) {
    State &s = *state_;
    rows = boundedRows(rows);
    columns = boundedColumns(columns);
    if (rows == s.rows && columns == s.columns)
        return;
    const bool smaller = rows < s.rows || columns < s.columns;
    vterm_set_size(s.vterm, rows, columns);
    // libvterm 0.1.4 keeps the scroll region, the cursor and the saved cursor as they were,
    // outside a smaller screen, and then writes outside its rows. The region becomes the
    // whole screen, as xterm's does on a resize; the cursor stays where it was, within the
    // screen; on a smaller screen that place is also the saved cursor's.
    VTermPos cursor;
    vterm_state_get_cursorpos(s.state, &cursor);
    QByteArray settle = "\x1b[r\x1b[" + QByteArray::number(std::min(cursor.row, rows - 1) + 1) + ';' +
                        QByteArray::number(std::min(cursor.col, columns - 1) + 1) + 'H';
    if (smaller)
        settle += "\x1b" "7";
    s.input(settle.cbegin(), settle.cend());
    s.printModes.resetScrollRegion();
    vterm_screen_flush_damage(s.screen);
    s.rows = rows;
    s.columns = columns;
    s.damageAll();
}

int AnsiTerminal::rows() const { return state_->rows; }

int AnsiTerminal::columns() const { return state_->columns; }

void AnsiTerminal::clear() {
    State &s = *state_;
    // The reset keeps the alternate screen shown; the primary one comes back first.
    VTermValue primary{};
    primary.boolean = 0;
    vterm_state_set_termprop(s.state, VTERM_PROP_ALTSCREEN, &primary);
    vterm_screen_reset(s.screen, 1);
    vterm_screen_flush_damage(s.screen);
    s.printModes.resetModes();
    s.dropHistory();
    s.damageAll();
}

ScreenLine AnsiTerminal::line(int row) const {
    const State &s = *state_;
    ScreenLine line;
    if (row < 0 || row >= s.rows)
        return line;
    s.rowCells.resize(std::size_t(s.columns));
    for (int column = 0; column < s.columns; ++column)
        vterm_screen_get_cell(s.screen, VTermPos{row, column}, &s.rowCells[std::size_t(column)]);
    buildLine(s.rowCells.data(), s.columns, line);
    return line;
}

int AnsiTerminal::cursorRow() const {
    VTermPos position;
    vterm_state_get_cursorpos(state_->state, &position);
    return position.row;
}

int AnsiTerminal::cursorColumn() const {
    VTermPos position;
    vterm_state_get_cursorpos(state_->state, &position);
    return position.col;
}

bool AnsiTerminal::cursorVisible() const { return state_->cursorVisible; }

bool AnsiTerminal::alternateScreen() const { return state_->alternateScreen; }

RowRange AnsiTerminal::takeDamage() {
    State &s = *state_;
    const RowRange range{std::max(s.damageFirst, 0), std::min(s.damageLast, s.rows - 1)};
    s.damageFirst = INT_MAX;
    s.damageLast = -1;
    return range.empty() ? RowRange{} : range;
}

std::vector<ScreenLine> AnsiTerminal::takeScrolledOff() {
    State &s = *state_;
    std::vector<ScreenLine> lines(s.history.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto &row = s.history[i];
        if (row.flood) {
            s.flood.cells(*row.flood, s.rowCells);
            buildLine(s.rowCells.data(), int(s.rowCells.size()), lines[i]);
        } else {
            buildLine(row.cells.data(), int(row.cells.size()), lines[i]);
        }
    }
    s.dropHistory();
    return lines;
}

bool AnsiTerminal::takeSavedLinesErased() {
    return std::exchange(state_->savedLinesErased, false);
}

void AnsiTerminal::setHistoryLimit(qsizetype characters) {
    state_->historyLimit = std::max<qsizetype>(characters, 0);
    state_->dropHistoryOverLimit();
}

void AnsiTerminal::pressKey(Key key, KeyModifiers modifiers) {
    const QByteArrayView fixed = fixedKeyBytes(key, modifiers);
    if (!fixed.isEmpty())
        state_->output += fixed;
    else
        vterm_keyboard_key(state_->vterm, vtermKey(key), vtermModifiers(modifiers));
}

void AnsiTerminal::typeText(const QString &text) {
    state_->output += text.toUtf8();
}

QByteArray AnsiTerminal::takeOutput() {
    return std::exchange(state_->output, QByteArray());
}

} // namespace ansi
