#pragma once
// The few control sequences that libvterm 0.1.4 reads otherwise than xterm, rewritten before
// they reach it; every other byte passes as it is, in order, whatever the pieces.
//  - CSI s and CSI u (save and restore the cursor, SCO style): libvterm takes CSI s for
//    setting left and right margins and knows no CSI u; they become ESC 7 and ESC 8.
//  - SGR 2 (faint): libvterm keeps no faint attribute. Faint travels in the cell's font
//    number instead: SGR 2 becomes SGR 11 (font 1) and SGR 22 (neither bold nor faint)
//    becomes SGR 22;10; font selections a board sends (SGR 10 to 19) are dropped, since fonts
//    are not shown. A cell with font 1 is faint.
//  - ESC 7 / ESC 8 (save and restore the cursor; CSI s and CSI u become them): libvterm
//    saves the position and the pen, not the character sets, which DECSC saves too (vttest
//    shows line drawing after a restore). The designations of G0 and G1 (ESC ( F, ESC ) F)
//    are followed here, and ESC 8 is followed by the designations saved with the last
//    ESC 7 (ASCII when none was). Which of the two is shifted in (SI, SO) is not followed:
//    text is not scanned for it.
//  - SGR 38 or 48 as the last parameter (a colour without its numbers) is dropped: libvterm
//    0.1.4 reads the numbers from past the parameters, left there by an earlier sequence.
//  - CSI 3 J (erase the saved lines): libvterm ignores it; it is noted for the terminal,
//    which drops the history scrolled off before it.
//  - APC, PM and SOS strings (ESC _, ESC ^, ESC X up to ST), which libvterm 0.1.4 would
//    show as text, are dropped whole, as xterm swallows them.
//  - Bytes that are not UTF-8 become U+FFFD here, one for each maximal ill-formed part (as
//    Python and the Unicode standard's practice count them), and a character cut at a
//    piece's end waits for the rest of it: libvterm's own decoder loses its place when a
//    character is split between two writes, and puts the U+FFFD of a character cut short by
//    a control sequence after it.
//  - A parameter keeps at most 9 significant digits, the rest dropped, so that libvterm's
//    parameter arithmetic cannot overflow on endless digits; a sequence keeps its first 16
//    parameters (kMaxParameters), the rest dropped: libvterm 0.1.4 writes past its array of
//    16 for a 17th. libvterm also begins a CSI sequence at a "[" after an ESC and
//    intermediate bytes (ESC ( [, ESC # [): that one passes unrewritten, within these limits.
//  - CSI b (repeat the last character) is dropped: libvterm 0.1.4 loops for ever when no
//    character was printed yet or the last one has no width, which cannot be told here.
// Inside an escape sequence, bytes past ASCII and DEL are dropped and other controls act
// before it, so that libvterm and this rewriter always agree where a CSI sequence begins and
// what belongs to it.
// A CSI sequence is held here only until its final byte (at most kHeldLimit bytes; a longer
// one passes on unrewritten), and a character only until its last byte, so nothing is held
// back that libvterm would show.

#include <QByteArray>
#include <QByteArrayView>

namespace ansi {

inline constexpr int kFaintFontNumber = 1;

class SequenceRewriter {
public:
    static constexpr qsizetype kHeldLimit = 64;
    static constexpr int kMaxParameters = 16;

    // Appends `bytes` to `out`, rewritten.
    void rewrite(QByteArrayView bytes, QByteArray &out);
    // Where in the last call's `out` the last CSI 3 J ended, or -1 when it had none.
    qsizetype takeSavedLinesErasedAt();

private:
    enum class Mode { Text, Escape, Designating, Intermediate, Held, Passing, DroppedString, DroppedStringEscape };
    void finishHeld(char final, QByteArray &out);
    void rewriteGraphicRendition(QByteArrayView parameters, QByteArray &out);
    void passDigit(char digit, QByteArray &out);
    // Text: passes plain bytes, checks UTF-8; returns where it stopped (at an ESC or the end).
    const char *passText(const char *at, const char *end, QByteArray &out);
    void startCharacter(unsigned char lead, QByteArray &out);
    // Inside a dropped string: returns where it ended (or the end of the piece).
    const char *dropString(const char *at, const char *end);
    void saveCursor(QByteArray &out);
    void restoreCursor(QByteArray &out);

    Mode mode_ = Mode::Text;
    QByteArray held_;            // ESC [ and the bytes after it, while Held
    QByteArray kept_;            // an SGR sequence's parameters as rewritten, reused
    int significantDigits_ = 0;  // of the parameter being read, while in a CSI sequence
    int parameters_ = 1;         // begun so far in the CSI sequence (sub-parameters count)
    qsizetype savedLinesErasedAt_ = -1;
    // A UTF-8 character begun but not complete: its bytes, how many it has, and the range
    // its next byte must be in.
    char character_[4] = {};
    int characterLength_ = 0;
    int characterNeeds_ = 0;
    unsigned char nextLowest_ = 0x80;
    unsigned char nextHighest_ = 0xbf;
    // The final bytes designating G0 and G1 ('B' ASCII, '0' line drawing), as now and as
    // saved by the last ESC 7 (0: a set this does not follow); which one ESC ( or ESC ) is
    // designating, while Designating.
    char charsets_[2] = {'B', 'B'};
    char savedCharsets_[2] = {'B', 'B'};
    int designating_ = 0;
};

} // namespace ansi
