#pragma once
// The received streams the flood benchmarks feed: a firmware-style coloured log, the same in
// every benchmark so that their figures compare.

#include <QByteArray>

namespace bench {

// An ESP-IDF-style log of `size` bytes: a level colour at every line's start (I green,
// W yellow, E red, some bold), a rising tick, a tag and a message, reset at the line's end,
// CR LF; 67 bytes a line on average. The same bytes every run.
QByteArray colouredLog(qsizetype size);

} // namespace bench
