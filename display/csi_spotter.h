#pragma once
// Tells whether received text holds control sequences (ESC [ ... final) that the designed
// display does not act on, so that the terminal can say once that the ANSI mode shows them.
// The screen clears ESC [ 2 J and ESC [ 1 J do not count. A sequence split between pieces is
// followed across them.

#include <QByteArray>
#include <QByteArrayView>

namespace display {

class CsiSpotter {
public:
    // True when `piece` completes such a sequence.
    bool feed(QByteArrayView piece);
    void reset();

private:
    enum class State : quint8 { Text, Escape, Sequence };
    State state_ = State::Text;
    QByteArray parameters_; // only as long as it takes to tell a screen clear
};

} // namespace display
