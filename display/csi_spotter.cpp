/*
 * Scans bytes with a three-state machine and reports the first completed ESC [ sequence that is
 * not a screen clear, keeping its state and the gathered parameters from one feed call to the
 * next.
 */
#include "csi_spotter.h"

namespace display {
namespace {
constexpr char kEsc = 0x1B;
constexpr qsizetype kClearLength = 1; // "1" or "2" before the J
} // namespace

bool CsiSpotter::feed(QByteArrayView piece) {
    for (const char c : piece) {
        const auto byte = static_cast<unsigned char>(c);
        switch (state_) {
        case State::Text:
            if (c == kEsc)
                state_ = State::Escape;
            break;
        case State::Escape:
            // A second ESC restarts the wait for '[', so ESC ESC [ m is still found.
            state_ = c == '[' ? State::Sequence : (c == kEsc ? State::Escape : State::Text);
            parameters_.clear();
            break;
        case State::Sequence:
            if (byte >= 0x20 && byte <= 0x3F) { // parameters and intermediates
                // At most two bytes are kept, enough to tell "2" from anything longer: ESC [ 2 5 6
                // J leaves "25", which matches neither clear.
                if (parameters_.size() <= kClearLength)
                    parameters_.append(c);
            } else if (byte >= 0x40 && byte <= 0x7E) {
                state_ = State::Text;
                const bool clear = c == 'J' && (parameters_ == "2" || parameters_ == "1");
                if (!clear)
                    return true;
            } else {
                state_ = c == kEsc ? State::Escape : State::Text; // not a sequence after all
            }
            break;
        }
    }
    return false;
}

void CsiSpotter::reset() {
    state_ = State::Text;
    parameters_.clear();
}

} // namespace display
