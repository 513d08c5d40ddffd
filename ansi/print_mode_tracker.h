#pragma once
// Follows the bytes as libvterm 0.1.4 receives them (after the rewriter) far enough to tell
// where it prints a line of plain ASCII the way a fresh terminal would: its parser outside
// any sequence or string, and none of the modes that change printing (insert, newline,
// origin, autowrap off, left and right margins, reverse screen), no scroll region, G0 not
// redesignated, no shift. It mirrors libvterm's own parser (parser.c) byte for byte; what it
// does not know it counts as unusual, so the flood path stays off (ansi_terminal.cpp).

#include <QtGlobal>

namespace ansi {

class PrintModeTracker {
public:
    // Reads bytes up to the first CR LF after which printing is plain and returns the
    // position right after it, or `end`.
    const char *findPlainLineStart(const char *at, const char *end);
    // The caller read simple lines (flood_lines.h) from the last position returned up to
    // a line start: they change nothing followed here.
    void passedSimpleLines() { previous_ = '\n'; }
    // libvterm reset (RIS, "Clear"): its modes are back to the defaults, but for the reverse
    // screen, which libvterm 0.1.4 keeps; the parser is not reset.
    void resetModes() { unusual_ &= kReverseScreen | kUnknown; }
    // A resize sends libvterm CSI r: the scroll region is the whole screen again.
    void resetScrollRegion() { unusual_ &= ~kScrollRegion; }

private:
    enum class Parser { Normal, Escape, Csi, String, EscapeInString };
    enum : unsigned {
        kInsert = 1, kNewline = 2, kOrigin = 4, kNoAutowrap = 8, kMargins = 16, kReverseScreen = 32,
        kScrollRegion = 64, kG0 = 128, kShifted = 256, kSingleShift = 512, kUnknown = 1024,
    };
    void control(char c);
    void escapeFinal(char c);
    void csiFinal(char c);
    void setFlag(unsigned flag, bool on) { unusual_ = on ? unusual_ | flag : unusual_ & ~flag; }

    Parser parser_ = Parser::Normal;
    unsigned unusual_ = 0;
    char previous_ = 0;       // the last byte read in Normal state, for CR LF
    char intermediate_ = 0;   // the first intermediate of an escape or CSI sequence
    int intermediates_ = 0;
    char leader_ = 0;         // a CSI sequence's first leader byte (0x3c-0x3f)
    static constexpr int kMaxArguments = 16;
    long arguments_[kMaxArguments] = {};
    bool present_[kMaxArguments] = {};
    int argument_ = 0;        // index of the one being read
    bool tooMany_ = false;
};

} // namespace ansi
