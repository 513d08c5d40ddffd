/*
 * Turns a terminal's state into lines of text and gets the same form from a Python script run on
 * the same bytes, so a test can compare two string lists. Each screen or history line gives two
 * entries, its text and its styles, the latter counted per character and joined into runs.
 * Unreadable recordings and a failed script end the test program through qFatal, so an empty
 * result is never mistaken for a dump.
 */
#include "screen_dump.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

namespace ansi_test {

namespace {

QString colour(bool isDefault, quint32 value) {
    // Six hex digits with leading zeros: 0xff gives 0000ff.
    return isDefault ? QStringLiteral("-") : QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0'));
}

// A blank shows no glyph, so its foreground, bold, italic and underline are left out. Bold
// 0xff0000 on the default background gives ff0000/-/b for a letter and -/-/ for a space.
QString styleOf(const ansi::CellStyle &style, bool blank) {
    QString flags;
    if (!blank) {
        if (style.bold)
            flags += 'b';
        if (style.italic)
            flags += 'i';
        if (style.underline)
            flags += 'u';
    }
    if (style.reverse)
        flags += 'r';
    return (blank ? QStringLiteral("-") : colour(style.defaultForeground, style.foreground)) + '/' +
           colour(style.defaultBackground, style.background) + '/' + flags;
}

void describe(const QString &kind, const ansi::ScreenLine &line, QStringList &out) {
    // One entry per character (a surrogate pair is one, a combining mark belongs to the
    // character before it), as pyte has one per cell.
    QStringList styles;
    int run = 0;
    int inRun = 0;
    for (qsizetype i = 0; i < line.text.size(); ++i) {
        // Moves on once the current run is used up: with runs of 2 and 3, index 2 finds inRun at 2
        // and enters the second run.
        while (run < line.runs.size() && inRun >= line.runs[run].length) {
            ++run;
            inRun = 0;
        }
        // Counted before the skip below, because run lengths count QChars, including low
        // surrogates and marks.
        ++inRun;
        if (line.text[i].isLowSurrogate() || (i > 0 && line.text[i].isMark()))
            continue;
        const ansi::CellStyle style = run < line.runs.size() ? line.runs[run].style : ansi::CellStyle{};
        styles << styleOf(style, line.text[i] == ' ');
    }
    QStringList runs;
    // Joins neighbours whose descriptions are equal, even across runs of the line: three bold
    // letters and two spaces in default colours give 3*-/-/b 2*-/-/.
    for (qsizetype i = 0; i < styles.size();) {
        qsizetype end = i;
        while (end < styles.size() && styles[end] == styles[i])
            ++end;
        runs << QStringLiteral("%1*%2").arg(end - i).arg(styles[i]);
        i = end;
    }
    // pyte composes a character with its combining mark (e U+0301 becomes U+00E9); libvterm
    // keeps both in the cell, as xterm does. The text is compared composed.
    out << kind + '|' + line.text.normalized(QString::NormalizationForm_C) << QStringLiteral("style|") + runs.join(' ');
}

QString dataDir() { return QStringLiteral(NERVA_ANSI_TEST_DIR "/data"); }

} // namespace

QStringList dumpTerminal(const ansi::AnsiTerminal &terminal, const std::vector<ansi::ScreenLine> &history) {
    QStringList out;
    out << QStringLiteral("cursor %1 %2").arg(terminal.cursorRow()).arg(terminal.cursorColumn());
    out << QStringLiteral("visible %1").arg(terminal.cursorVisible() ? 1 : 0);
    for (const ansi::ScreenLine &line : history)
        describe(QStringLiteral("history"), line, out);
    for (int row = 0; row < terminal.rows(); ++row)
        describe(QStringLiteral("row"), terminal.line(row), out);
    return out;
}

QByteArray recordedStream(const QString &name) {
    QFile file(dataDir() + '/' + name + QStringLiteral(".bin"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

QStringList recordedStreamNames() {
    QStringList names = QDir(dataDir()).entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name);
    for (QString &name : names)
        name.chop(4);
    return names;
}

QStringList pyteDump(const QByteArray &stream, int rows, int columns) {
    QTemporaryFile file;
    // Flushed because the script opens the file by name and would miss bytes still buffered here.
    if (!file.open() || file.write(stream) != stream.size() || !file.flush())
        qFatal("cannot write the stream for pyte");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(NERVA_ANSI_TEST_DIR "/pyte_screen.py"), QString::number(rows),
                  QString::number(columns), file.fileName()});
    // waitForFinished is also false when python3 could not start; the limit is two minutes.
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        qFatal("pyte_screen.py failed: %s", python.readAllStandardError().constData());
    QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n');
    // Output ending in a newline splits into one empty string too many.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace ansi_test
