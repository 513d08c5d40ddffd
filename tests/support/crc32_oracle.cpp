/*
 * Pipes the bytes through a Python child process and returns what it prints, or nothing if it
 * fails to start, finish or exit with 0.
 */
#include "crc32_oracle.h"

#include <QProcess>

namespace crc32oracle {

QByteArray hex(const QByteArray &data) {
    QProcess python;
    python.start("python3", {"-c", "import sys, zlib; print('%08x' % zlib.crc32(sys.stdin.buffer.read()), end='')"});
    if (!python.waitForStarted())
        return {};
    python.write(data);
    // Python reads to the end of its input and would otherwise wait until the timeout.
    python.closeWriteChannel();
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return python.readAllStandardOutput();
}

} // namespace crc32oracle
