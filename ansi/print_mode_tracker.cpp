/*
 * Steps a small state machine over the byte stream to find a CR LF after which libvterm prints as
 * it does by default. findPlainLineStart sorts the bytes by parser state and hands controls and
 * finished sequences to control, escapeFinal and csiFinal, which raise or clear flags in unusual_.
 * A line start counts only with the parser in Normal and unusual_ at zero. The parser state, the
 * parameters and the previous byte live in members, so a sequence or a CR LF may be split between
 * calls, and the bytes must come in order.
 */
#include "print_mode_tracker.h"

namespace ansi {

namespace {

constexpr char kEscape = 0x1b;

} // namespace

// A CR LF that ends the piece gives `end` as well, so that result alone does not tell whether a
// line start was found.
const char *PrintModeTracker::findPlainLineStart(const char *at, const char *end) {
    while (at < end) {
        const char c = *at++;
        if (parser_ == Parser::Normal && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
            // Text: nothing to follow until the next control or escape.
            while (at < end && static_cast<unsigned char>(*at) >= 0x20 && *at != 0x7f)
                ++at;
            previous_ = at[-1];
            continue;
        }
        // Taken before previous_ is overwritten, so that an LF can be matched with a CR that ended
        // the last call. A NUL or DEL between the two replaces the CR, and the pair no longer
        // counts.
        const char previous = previous_;
        previous_ = c;
        if (c == 0x00 || c == 0x7f)
            continue;
        if (c == 0x18 || c == 0x1a) { // CAN, SUB
            parser_ = Parser::Normal;
            continue;
        }
        if (c == kEscape) {
            intermediates_ = 0;
            // Inside a string an ESC may be the first half of the terminator ESC \, so it gets a
            // state of its own until the next byte decides.
            parser_ = parser_ == Parser::String ? Parser::EscapeInString : Parser::Escape;
            continue;
        }
        if (c == 0x07 && parser_ == Parser::String) {
            parser_ = Parser::Normal;
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            // Controls act even in the middle of a sequence or string, but an LF there starts no
            // plain line, hence the test for Normal below.
            control(c);
            if (c == '\n' && previous == '\r' && parser_ == Parser::Normal && unusual_ == 0)
                return at;
            continue;
        }
        switch (parser_) {
        case Parser::Normal:
            break; // DEL, handled above
        case Parser::String:
            break;
        case Parser::EscapeInString:
            if (c == '\\') {
                parser_ = Parser::Normal;
                break;
            }
            parser_ = Parser::Escape;
            [[fallthrough]];
        case Parser::Escape:
            if (c == 'P' || c == ']') {
                parser_ = Parser::String;
            } else if (c == '[') {
                parser_ = Parser::Csi;
                leader_ = 0;
                argument_ = -1; // still in the leader
                tooMany_ = false;
            } else if (c >= 0x20 && c <= 0x2f) {
                if (intermediates_++ == 0)
                    intermediate_ = c;
            } else if (static_cast<unsigned char>(c) >= 0x30 && static_cast<unsigned char>(c) < 0x7f) {
                escapeFinal(c);
                parser_ = Parser::Normal;
            } // else libvterm stays in the escape state
            break;
        case Parser::Csi:
            if (argument_ < 0) {
                if (c >= 0x3c && c <= 0x3f) {
                    leader_ = leader_ ? '!' : c; // more than one leader: no command libvterm knows
                    break;
                }
                // The first byte past the leader opens parameter 0 and is then read below. The
                // count is cleared because a [ after an escape's intermediates (ESC ( [) also
                // leads here, and a count above zero would keep the digits from being read.
                argument_ = 0;
                arguments_[0] = 0;
                present_[0] = false;
                intermediates_ = 0;
            }
            if (intermediates_ == 0 && c >= '0' && c <= '9') {
                if (argument_ < kMaxArguments) {
                    arguments_[argument_] = arguments_[argument_] * 10 + (c - '0');
                    if (arguments_[argument_] > 1'000'000'000)
                        arguments_[argument_] = 1'000'000'000;
                    present_[argument_] = true;
                }
            } else if (intermediates_ == 0 && (c == ';' || c == ':')) {
                // A seventeenth parameter has no slot: from there on nothing is stored, and
                // csiFinal learns of it through tooMany_.
                if (++argument_ < kMaxArguments) {
                    arguments_[argument_] = 0;
                    present_[argument_] = false;
                } else {
                    tooMany_ = true;
                }
            } else if (c >= 0x20 && c <= 0x2f) {
                if (intermediates_++ == 0)
                    intermediate_ = c;
            } else {
                if (c >= 0x40 && c <= 0x7e)
                    csiFinal(c);
                parser_ = Parser::Normal; // done, or an invalid sequence dropped
            }
            break;
        }
    }
    return end;
}

void PrintModeTracker::control(char c) {
    if (c == 0x0e) // SO: G1 printed
        unusual_ |= kShifted;
    else if (c == 0x0f) // SI: G0 again
        unusual_ &= ~kShifted;
}

void PrintModeTracker::escapeFinal(char c) {
    if (intermediates_ == 0) {
        if (c == 'c') // RIS
            resetModes();
        else if (c == 'n' || c == 'o') // LS2, LS3
            unusual_ |= kShifted;
        else if (c == 'N' || c == 'O') // SS2, SS3: the next character from G2 or G3
            unusual_ |= kSingleShift;
        return;
    }
    if (intermediates_ > 1) {
        // resetModes keeps this flag and nothing else clears it, so after one such sequence no
        // line start is reported again.
        unusual_ |= kUnknown;
    } else if (intermediate_ == '(') {
        setFlag(kG0, c != 'B'); // ASCII prints as libvterm's default (UTF-8) does
    } else if (intermediate_ != ')' && intermediate_ != '*' && intermediate_ != '+' && intermediate_ != '#' &&
               intermediate_ != ' ') {
        // G1 to G3 may be designated freely: their characters print only after a shift, which is
        // flagged by itself.
        unusual_ |= kUnknown;
    }
}

void PrintModeTracker::csiFinal(char c) {
    // Modes named by the parameters that were not stored cannot be known. Returning here also
    // keeps the count below within the arrays.
    if (tooMany_) {
        unusual_ |= kUnknown;
        return;
    }
    if (intermediates_ > 0 || (leader_ != 0 && leader_ != '?'))
        return; // no command of libvterm's that matters here
    const int count = argument_ + 1;
    if (c == 'r' && leader_ == 0) {
        bool any = false;
        for (int i = 0; i < count; ++i)
            any = any || present_[i];
        // CSI r alone clears the flag and CSI 5;20r sets it. Limits that span the whole screen set
        // it too, as the screen's height is not known here.
        setFlag(kScrollRegion, any);
        return;
    }
    if (c != 'h' && c != 'l')
        return;
    const bool set = c == 'h';
    for (int i = 0; i < count; ++i) {
        if (!present_[i])
            continue;
        const long mode = arguments_[i];
        if (leader_ == 0) {
            if (mode == 4)
                setFlag(kInsert, set);
            else if (mode == 20)
                setFlag(kNewline, set);
        } else if (mode == 5) {
            setFlag(kReverseScreen, set); // reverses every cell libvterm hands out
        } else if (mode == 6) {
            setFlag(kOrigin, set);
        } else if (mode == 7) {
            // Inverted, since a flag marks a departure from the default: CSI ? 7 l comes with
            // `set` false and raises it.
            setFlag(kNoAutowrap, !set);
        } else if (mode == 69) {
            setFlag(kMargins, set);
        }
    }
}

} // namespace ansi
