/*
 * Reproduces, without libvterm, the history rows it would make from lines of plain ASCII and SGR
 * colours ended by CR LF. `readLine` first accepts or refuses each line and counts its screen
 * rows; `note` then walks the accepted bytes with the real pen from `readPen` and records in
 * `rows_` where each row lies, its pens and its size. `firstKept` works out from those sizes which
 * rows the history can hold, and `cells` turns a kept row back into cells. The later steps parse
 * sequences without checking them, so they must get only bytes that `readLine` accepted.
 * `setDefaultColours` has to run before all of this.
 */
#include "flood_lines.h"

#include <algorithm>

namespace ansi {

namespace {

constexpr char kEscape = 0x1b;
constexpr int kMaxParameters = 16; // libvterm's array

// One byte here is one column, so byte counts serve as widths; UTF-8 and control characters fall
// outside.
bool printable(char c) { return c >= 0x20 && c <= 0x7e; }

// A blank cell in this pen shows (it is not one of a line's trailing blanks).
bool blankShows(const Pen &pen) { return !VTERM_COLOR_IS_DEFAULT_BG(&pen.background) || pen.reverse; }

// A `character` of 0 makes a blank cell, which still carries the pen's background and attributes.
VTermScreenCell cellOf(uint32_t character, const Pen &pen) {
    VTermScreenCell cell{};
    cell.chars[0] = character;
    cell.width = 1;
    cell.attrs.bold = pen.bold;
    cell.attrs.underline = unsigned(pen.underline);
    cell.attrs.italic = pen.italic;
    cell.attrs.blink = pen.blink;
    cell.attrs.reverse = pen.reverse;
    cell.attrs.strike = pen.strike;
    cell.attrs.font = unsigned(pen.font);
    cell.fg = pen.foreground;
    cell.bg = pen.background;
    return cell;
}

// Starts with ';', so the caller must have a parameter before it: index 9 with base 38 gives
// ";38;5;9".
void appendColour(QByteArray &out, int base, const VTermColor &colour) {
    if (VTERM_COLOR_IS_INDEXED(&colour))
        out += ';' + QByteArray::number(base) + ";5;" + QByteArray::number(colour.indexed.idx);
    else
        out += ';' + QByteArray::number(base) + ";2;" + QByteArray::number(colour.rgb.red) + ';' +
               QByteArray::number(colour.rgb.green) + ';' + QByteArray::number(colour.rgb.blue);
}

} // namespace

// `value` is a union: after each query only the member that fits the attribute (boolean, number or
// color) may be read.
Pen readPen(const VTermState *state) {
    VTermValue value;
    Pen pen;
    const auto flag = [&](VTermAttr attr) {
        vterm_state_get_penattr(state, attr, &value);
        return value.boolean != 0;
    };
    pen.bold = flag(VTERM_ATTR_BOLD);
    pen.italic = flag(VTERM_ATTR_ITALIC);
    pen.blink = flag(VTERM_ATTR_BLINK);
    pen.reverse = flag(VTERM_ATTR_REVERSE);
    pen.strike = flag(VTERM_ATTR_STRIKE);
    vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &value);
    pen.underline = value.number;
    vterm_state_get_penattr(state, VTERM_ATTR_FONT, &value);
    pen.font = value.number;
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    pen.foreground = value.color;
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    pen.background = value.color;
    return pen;
}

// The leading 0 makes the result independent of the pen libvterm has before it. Bold with
// foreground index 1 and the default background gives ESC[0;1m ESC[39;38;5;1m.
QByteArray penSequence(const Pen &pen) {
    QByteArray out = "\x1b[0";
    if (pen.bold)
        out += ";1";
    if (pen.italic)
        out += ";3";
    if (pen.underline == 1)
        out += ";4";
    else if (pen.underline == 2)
        out += ";21";
    else if (pen.underline == 3)
        out += ";4:3";
    if (pen.blink)
        out += ";5";
    if (pen.reverse)
        out += ";7";
    if (pen.strike)
        out += ";9";
    if (pen.font != 0)
        out += ';' + QByteArray::number(10 + pen.font);
    // The colours in a sequence of their own: with them all, one could pass the 16
    // parameters that libvterm holds.
    out += "m\x1b[39";
    // Default colours need nothing here, as the 0 has already set both; the 39 gives the colours
    // that follow a parameter to attach to.
    if (!VTERM_COLOR_IS_DEFAULT_FG(&pen.foreground))
        appendColour(out, 38, pen.foreground);
    if (!VTERM_COLOR_IS_DEFAULT_BG(&pen.background))
        appendColour(out, 48, pen.background);
    out += 'm';
    return out;
}

void FloodLines::setDefaultColours(const VTermState *state) {
    vterm_state_get_default_colors(state, &defaultForeground_, &defaultBackground_);
}

// Applies the parameters between `at` and `final` (the 'm') to `pen`. Missing numbers count as 0,
// so ESC[m resets and "1;" sets bold and then resets it. False means the sequence is left to
// libvterm; `pen` may be half changed by then, as with "1;38", so a caller that can get false
// should pass a throwaway pen.
bool FloodLines::apply(const char *at, const char *final, Pen &pen) const {
    long values[kMaxParameters];
    bool present[kMaxParameters];
    int count = 0;
    for (;;) {
        if (count == kMaxParameters)
            return false;
        long value = 0;
        bool digits = false;
        while (at < final && *at >= '0' && *at <= '9') {
            value = std::min<long>(value * 10 + (*at++ - '0'), 1'000'000'000);
            digits = true;
        }
        values[count] = value;
        present[count++] = digits;
        if (at == final)
            break;
        if (*at++ != ';')
            return false; // ':' sub-parameters, or no SGR form at all
    }
    // Whole colours only: 5;n with n a palette index or 2;r;g;b with bytes.
    const auto colour = [&](int &i, VTermColor &out) {
        if (i + 1 >= count || !present[i + 1])
            return false;
        if (values[i + 1] == 5) {
            if (i + 2 >= count || !present[i + 2] || values[i + 2] > 255)
                return false;
            vterm_color_indexed(&out, uint8_t(values[i + 2]));
            // Steps over the 5 and the index, and the loop's ++i then reaches the next attribute.
            // In 38;5;1;4, `i` goes from 0 to 2 and then 3, which underlines; otherwise the 5 and
            // 1 would be taken as blink and bold.
            i += 2;
            return true;
        }
        if (values[i + 1] == 2) {
            if (i + 4 >= count)
                return false;
            for (int k = 2; k <= 4; ++k)
                if (!present[i + k] || values[i + k] > 255)
                    return false;
            vterm_color_rgb(&out, uint8_t(values[i + 2]), uint8_t(values[i + 3]), uint8_t(values[i + 4]));
            i += 4;
            return true;
        }
        return false;
    };
    for (int i = 0; i < count; ++i) {
        const long v = present[i] ? values[i] : 0;
        if (v == 0) {
            pen = Pen{};
            // Pen{} alone does not hold libvterm's default colours, which the default-colour tests
            // elsewhere look for.
            pen.foreground = defaultForeground_;
            pen.background = defaultBackground_;
        } else if (v == 1) {
            pen.bold = true;
        } else if (v == 3) {
            pen.italic = true;
        } else if (v == 4) {
            pen.underline = VTERM_UNDERLINE_SINGLE;
        } else if (v == 5) {
            pen.blink = true;
        } else if (v == 7) {
            pen.reverse = true;
        } else if (v == 9) {
            pen.strike = true;
        } else if (v >= 10 && v <= 19) {
            pen.font = int(v - 10);
        } else if (v == 21) {
            pen.underline = VTERM_UNDERLINE_DOUBLE;
        } else if (v == 22) {
            pen.bold = false;
        } else if (v == 23) {
            pen.italic = false;
        } else if (v == 24) {
            pen.underline = 0;
        } else if (v == 25) {
            pen.blink = false;
        } else if (v == 27) {
            pen.reverse = false;
        } else if (v == 29) {
            pen.strike = false;
        } else if (v >= 30 && v <= 37) {
            vterm_color_indexed(&pen.foreground, uint8_t(v - 30));
        } else if (v == 38) {
            if (!colour(i, pen.foreground))
                return false;
        } else if (v == 39) {
            pen.foreground = defaultForeground_;
        } else if (v >= 40 && v <= 47) {
            vterm_color_indexed(&pen.background, uint8_t(v - 40));
        } else if (v == 48) {
            if (!colour(i, pen.background))
                return false;
        } else if (v == 49) {
            pen.background = defaultBackground_;
        } else if (v >= 90 && v <= 97) {
            // The bright colours follow the first eight in the palette: 91 gives index 9.
            vterm_color_indexed(&pen.foreground, uint8_t(v - 90 + 8));
        } else if (v >= 100 && v <= 107) {
            vterm_color_indexed(&pen.background, uint8_t(v - 100 + 8));
        } // any other number libvterm passes over
    }
    return true;
}

// Succeeds only when the whole line, CR LF included, lies before `end`; the outputs are set only
// then. The pen is a scratch one because only the validity of the sequences matters here, not the
// style they lead to.
bool FloodLines::readLine(const char *at, const char *end, int columns, const char *&next, int &rows,
                          bool &prints) const {
    qsizetype length = 0;
    Pen scratch;
    while (at < end) {
        const char c = *at;
        if (printable(c)) {
            const char *text = at;
            while (at < end && printable(*at))
                ++at;
            length += at - text;
            continue;
        }
        if (c == '\r') {
            // A CR without LF would let later text overwrite the row, so such a line is not
            // simple; nor is one whose LF has yet to arrive.
            if (end - at < 2 || at[1] != '\n')
                return false;
            next = at + 2;
            // A full row wraps only when another character comes. With 80 columns, 80 characters
            // take 1 row, 81 take 2, and an empty line takes 1.
            rows = 1 + int(length == 0 ? 0 : (length - 1) / columns);
            prints = length > 0;
            return true;
        }
        if (c != kEscape || end - at < 3 || at[1] != '[')
            return false;
        const char *final = at + 2;
        while (final < end && ((*final >= '0' && *final <= '9') || *final == ';'))
            ++final;
        if (final == end || *final != 'm' || !apply(at + 2, final, scratch))
            return false;
        at = final + 1;
    }
    return false;
}

// `bottom` is the blank row that the first line prints on. `pen` comes in as the pen at `at` and
// leaves as the pen after the last line, which the caller needs for its scroll.
void FloodLines::note(const char *at, const char *to, int columns, const std::vector<VTermScreenCell> &bottom,
                      Pen &pen) {
    int bottomShown = int(bottom.size());
    while (bottomShown > 0 && VTERM_COLOR_IS_DEFAULT_BG(&bottom[std::size_t(bottomShown - 1)].bg) &&
           !bottom[std::size_t(bottomShown - 1)].attrs.reverse)
        --bottomShown;
    rows_.clear();
    Row row{at, at, pen, pen, 0};
    int column = 0;
    bool pendingWrap = false;
    int shown = 0; // printed cells up to the last that shows
    const auto finish = [&] {
        const int printed = pendingWrap ? columns : column;
        int fillShown = 0;
        // Blanks to the right of the text count if they show. The first row prints over the bottom
        // row, so that row's cells decide; later rows scrolled in with one pen, so all their
        // blanks show or none do. With 80 columns and 5 visible letters, a coloured fill gives 81
        // characters and a default one 6.
        if (printed < columns)
            fillShown = rows_.empty() ? (bottomShown > printed ? bottomShown : 0) : (blankShows(row.fill) ? columns : 0);
        row.characters = std::max(shown, fillShown) + 1;
        row.end = at;
        rows_.push_back(row);
        column = 0;
        pendingWrap = false;
        shown = 0;
    };
    while (at < to) {
        const char c = *at;
        if (c == '\r') { // CR LF: the next row scrolls in with the pen as it is
            finish();
            at += 2;
            row = Row{at, at, pen, pen, 0};
        } else if (c == kEscape) {
            const char *final = at + 2;
            while (*final != 'm')
                ++final;
            apply(at + 2, final, pen);
            at = final + 1;
        } else {
            // The wrap waits for this character, so sequences since the last one have already
            // changed the pen, and the new row is filled with that newer pen.
            if (pendingWrap) {
                finish();
                row = Row{at, at, pen, pen, 0};
            }
            // Trailing spaces in a plain pen are not counted: "ab" and two spaces leave `shown` at
            // 2.
            if (c != ' ' || blankShows(pen))
                shown = column + 1;
            if (column + 1 >= columns)
                pendingWrap = true;
            else
                ++column;
            ++at;
        }
    }
}

// Adds up sizes from the newest row back and stops at the first that does not fit. With sizes 6,
// 4, 5 and a limit of 10 it returns 1; if even the newest is too large it returns the row count,
// so none is kept.
std::size_t FloodLines::firstKept(qsizetype historyLimit) const {
    std::size_t first = rows_.size();
    for (qsizetype kept = 0; first > 0 && kept + rows_[first - 1].characters <= historyLimit; --first)
        kept += rows_[first - 1].characters;
    return first;
}

// Blanks the whole row in the fill pen before printing, so it suits only rows whose blanks share
// one pen.
void FloodLines::cells(const FloodRow &row, std::vector<VTermScreenCell> &cells) const {
    cells.assign(std::size_t(row.columns), cellOf(0, row.fill));
    print(row.bytes.cbegin(), row.bytes.cend(), row.pen, cells);
}

// Takes the pen by value, so its changes end with the row. There is no wrapping, since `note` has
// already cut the bytes at each screen row.
void FloodLines::print(const char *at, const char *end, Pen pen, std::vector<VTermScreenCell> &cells) const {
    std::size_t column = 0;
    while (at < end && column < cells.size()) {
        if (*at == kEscape) {
            const char *final = at + 2;
            while (*final != 'm')
                ++final;
            apply(at + 2, final, pen);
            at = final + 1;
            continue;
        }
        cells[column++] = cellOf(uint32_t(*at++), pen);
    }
}

} // namespace ansi
