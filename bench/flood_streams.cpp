/*
 * Builds synthetic received text of an exact size in memory and reads CPU time from the system's
 * resource counters.
 */
#include "flood_streams.h"

#include <QRandomGenerator>
#include <iterator>
#include <sys/resource.h>

namespace bench {

QByteArray colouredLog(qsizetype size) {
    static const char *const kLevels[] = {"\x1b[0;32mI", "\x1b[0;33mW", "\x1b[0;31mE", "\x1b[1;32mI"};
    static const char *const kTags[] = {"main", "wifi", "sensor", "spi_flash", "heap"};
    QRandomGenerator random(11);
    QByteArray stream;
    // The loop overshoots by at most one line, so the spare 128 bytes avoid a reallocation.
    stream.reserve(size + 128);
    qint64 tick = 0;
    while (stream.size() < size) {
        tick += random.bounded(200);
        stream += kLevels[random.bounded(int(std::size(kLevels)))];
        stream += " (" + QByteArray::number(tick) + ") ";
        stream += kTags[random.bounded(int(std::size(kTags)))];
        stream += ": reading " + QByteArray::number(random.bounded(100000)) + " bytes at 0x" +
                  QByteArray::number(random.bounded(0x7fffffff), 16) + "\x1b[0m\r\n";
    }
    // The cut can fall inside a line or an escape sequence, so a caller that appends text must
    // reset the colour first.
    stream.truncate(size);
    return stream;
}

QByteArray plainLines(qsizetype size) {
    QByteArray line(76, 'x');
    for (int i = 0; i < line.size(); ++i)
        line[i] = char('!' + i % 90);
    line += "\r\n";
    QByteArray text;
    text.reserve(size);
    while (text.size() + line.size() <= size)
        text += line;
    // For size 200, two 78-byte lines fit and 44 dots fill the rest, with no line end.
    return text + QByteArray(size - text.size(), '.');
}

// User and system time are summed.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace bench
