/*
 * Reads and writes whole files, builds program paths and generates test bytes.
 */
#include "test_files.h"

#include <QFile>

namespace testsupport {

QString binPath(const QString &program) {
    return QStringLiteral(NERVA_BIN_DIR "/") + program;
}

bool writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path, bool *ok) {
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

QByteArray patternData(int size) {
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + 7) & 0xFF);
    return data;
}

} // namespace testsupport
