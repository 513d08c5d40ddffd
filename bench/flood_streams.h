#pragma once
// The received streams the flood benchmarks feed (plain lines and a firmware-style coloured
// log), the same in every benchmark so that their figures compare, and the CPU clock they read.

#include <QByteArray>

namespace bench {

// An ESP-IDF-style log of `size` bytes: a level colour at every line's start (I green,
// W yellow, E red, some bold), a rising tick, a tag and a message, reset at the line's end,
// CR LF; 67 bytes a line on average. The same bytes every run.
QByteArray colouredLog(qsizetype size);

// `size` bytes of 78-character lines of printable text ending in CR LF (the last one cut
// short with dots).
QByteArray plainLines(qsizetype size);

// CPU seconds of `who` (RUSAGE_SELF, RUSAGE_THREAD) so far.
double cpuSeconds(int who);

} // namespace bench
