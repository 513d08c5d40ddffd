/*
 * Cuts a text file's bytes into lines, and makes the short upper-case keys by which a file's type
 * is compared with a table pattern.
 */
#include "text_file_lines.h"

#include <QFile>
#include <stdexcept>

namespace upload {

QByteArrayList splitTextLines(const QByteArray &whole) {
    // The text ends at the first NUL byte; what follows it is dropped.
    const qsizetype nul = whole.indexOf('\0');
    const QByteArrayView text = nul >= 0 ? QByteArrayView(whole).first(nul) : QByteArrayView(whole);
    QByteArrayList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.append(text.sliced(start, i - start).toByteArray());
        // CR LF is one break: "a\r\n\r\nb" gives "a", an empty line and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A last line without a break is kept, while a closing break adds no empty line.
    if (start < text.size())
        lines.append(text.sliced(start).toByteArray());
    return lines;
}

QByteArrayList readTextFileLines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()).toStdString());
    return splitTextLines(file.readAll());
}

namespace {
// Both "*.bas" and "bas" become "BAS".
QByteArray lastThreeUpper(const QString &text) {
    return text.right(3).toLocal8Bit().toUpper();
}
} // namespace

QByteArray fileTypeKey(const QString &path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash or colon belongs to a folder, so "dir.d/file" has no key.
    if (dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0 || path.indexOf(QLatin1Char(':'), dot) >= 0)
        return {};
    return lastThreeUpper(path.mid(dot));
}

QByteArray patternKey(const QString &pattern) { return lastThreeUpper(pattern); }

} // namespace upload
