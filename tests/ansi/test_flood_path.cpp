// The flood path changes nothing but the speed: random streams of simple lines (of every
// length, empty, in 16, 256 and direct colours, foreground and background, resets) mixed
// with other sequences now and then (cursor moves, erases, scroll regions, modes, charsets,
// tabs, UTF-8, answers, CSI 3 J, the alternate screen) go, in pieces of random sizes, to two
// terminals of a random size and history limit, one with the flood path off. Every history
// line taken, the screen, the cursor and the answers must be the same.

#include <QRandomGenerator>
#include <QTest>

#include "ansi_terminal.h"

namespace {

// Compares two ways of writing to a terminal: randomCase turns a seed into a stream, piece ends
// and settings, and sameAsWithout feeds the same pieces to both terminals, calling compare after
// some of them and at the end. floodOfColouredLog does the same with one fixed log. Both terminals
// must get the same settings, bytes and takes in the same order, as compare takes history and
// answers from each. A seed stands for one exact run of draws from the generator, so adding or
// moving a draw gives an old seed a different case.
QByteArray graphicRendition(QRandomGenerator &random) {
    static const char *const kFixed[] = {"0", "", "1", "2", "3", "4", "5", "7", "9", "21", "22", "23", "24",
                                         "27", "39", "49", "31", "32;1", "0;33", "44", "97", "101", "1;4;7"};
    // The values 2 and 3 both use the fixed list, so about half of the renditions come from it. In
    // the others 38 sets the foreground and 38 + 10 = 48 the background.
    switch (random.bounded(4)) {
    case 0:
        return QByteArray::number(38 + 10 * random.bounded(2)) + ";5;" + QByteArray::number(random.bounded(256));
    case 1:
        return QByteArray::number(38 + 10 * random.bounded(2)) + ";2;" + QByteArray::number(random.bounded(256)) +
               ';' + QByteArray::number(random.bounded(256)) + ';' + QByteArray::number(random.bounded(256));
    default:
        return kFixed[random.bounded(int(std::size(kFixed)))];
    }
}

QByteArray simpleLine(QRandomGenerator &random, int columns) {
    QByteArray line;
    const int kind = random.bounded(10);
    // About one line in ten is empty and one in ten may run past the right edge: with 80 columns
    // it has 0 to 242 characters. The rest have 0 to 80, so a line that exactly fills the row
    // comes up too.
    const int length = kind == 0 ? 0 : kind == 1 ? random.bounded(3 * columns + 3) : random.bounded(columns + 1);
    for (int i = 0; i < length; ++i) {
        if (random.bounded(12) == 0)
            line += "\x1b[" + graphicRendition(random) + 'm';
        line += char(random.bounded(8) == 0 ? ' ' : 0x21 + random.bounded(0x5e));
    }
    if (random.bounded(3) == 0)
        line += "\x1b[" + graphicRendition(random) + 'm';
    return line + "\r\n";
}

QByteArray otherSequence(QRandomGenerator &random) {
    // Literals such as "\x1b" "7" are split because a hex escape takes in every hex digit after
    // it, and \x1b7 would be one number too big for a byte. A few entries stop inside a sequence,
    // such as ESC [ 1, so the start of the next line is read as its continuation.
    static const char *const kOthers[] = {
        "\x1b[5;3H", "\x1b[A", "\x1b[2B", "\x1b[K", "\x1b[1J", "\x1b[2J", "\x1b[3;10r", "\x1b[r", "\x1b[4h",
        "\x1b[4l", "\x1b[?7l", "\x1b[?7h", "\x1b[?6h", "\x1b[?6l", "\x1b[?5h", "\x1b[?5l", "\x1b(0", "\x1b(B",
        "\x1b)0", "\x0e", "\x0f", "\tx\t", "caf\xc3\xa9 \xe4\xb8\xad\r\n", "e\xcc\x81", "\x1b[6n", "\x1b[c",
        "\x1b[3J", "\x1b[?1049h", "\x1b[?1049l", "\x1b[?47h", "\x1b[?47l", "\x1b" "7", "\x1b" "8", "\x1b[s",
        "\x1b[u", "\x1b[2@", "\x1b[P", "\x1b[L", "\x1b[M", "\x1b" "D", "\x1b" "M", "\x1b" "E", "\x1b#6",
        "\x1b#8", "\x1b]0;title\x07", "\x1b]2;a\r\nb", "\x07", "\x1bP1$r\x1b\\", "\x1b" "c", "\x1b[?25l",
        "\x1b[20h", "\x1b[20l", "\x1b[?69h", "\x1b[?69l", "\r", "\n", "\x1b[38m", "\x1b[4:3m", "\x1b[10G",
        "\x1b(", "\x1b[1", "\x1b" "N", "\x1b[?2004h", "\x1b[2\"q", "\x1b[0\"q", "\x1b[!p", "\x08",
    };
    return kOthers[random.bounded(int(std::size(kOthers)))];
}

// cuts and takeAfter have one entry for each piece. The cuts rise strictly and the last is the
// stream's size; an empty stream has none.
struct Case {
    int rows;
    int columns;
    qsizetype historyLimit;
    bool addLF;
    bool addCR;
    QByteArray stream;
    std::vector<qsizetype> cuts; // piece ends
    std::vector<bool> takeAfter; // the window's take after that piece
};

Case randomCase(quint32 seed) {
    QRandomGenerator random(seed);
    Case c;
    // bounded(n) stays below n, so the 1 added keeps the size above zero: 1 to 60 rows in about a
    // third of the cases, 1 to 26 in the others.
    c.rows = 1 + random.bounded(random.bounded(3) == 0 ? 60 : 26);
    c.columns = 2 + random.bounded(random.bounded(3) == 0 ? 200 : 90);
    static const qsizetype kLimits[] = {0, 1, 50, 500, 5000, 64000, 1 << 24};
    c.historyLimit = kLimits[random.bounded(int(std::size(kLimits)))];
    c.addLF = random.bounded(6) == 0;
    c.addCR = random.bounded(6) == 0;
    const int lines = random.bounded(random.bounded(4) == 0 ? 3000 : 400);
    // At 1 the draw in the loop is 0 each time, so a sequence goes before every line; at 400 it is
    // about one line in 400.
    const int otherEvery = 1 + random.bounded(random.bounded(2) == 0 ? 400 : 30);
    for (int i = 0; i < lines; ++i) {
        if (random.bounded(otherEvery) == 0)
            c.stream += otherSequence(random);
        c.stream += simpleLine(random, c.columns);
        // Replaces the CR LF that simpleLine ended with by a lone LF, only in cases where the
        // terminals are told to add the CR.
        if (c.addCR && random.bounded(20) == 0)
            c.stream.chop(2), c.stream += '\n';
    }
    for (qsizetype at = 0; at < c.stream.size();) {
        const int kind = random.bounded(4);
        // Tiny pieces cut inside sequences and lines, while the largest, up to 300 << 10 = 307200
        // bytes, can hold a whole stream. The length is at least 1, so the loop moves on.
        const qsizetype length = kind == 0 ? 1 + random.bounded(16) : kind == 1 ? 1 + random.bounded(4096)
                                                                               : 1 + random.bounded(300 << 10);
        at = std::min(at + length, c.stream.size());
        c.cuts.push_back(at);
        c.takeAfter.push_back(random.bounded(3) == 0);
    }
    return c;
}

// A failed check returns from this function alone, so a caller with more to do must ask
// currentTestFailed. Lines at the same position are compared before the counts, so a wrong line is
// reported by its own number and text rather than as a difference in size.
void compare(ansi::AnsiTerminal &fast, ansi::AnsiTerminal &plain, const QString &where) {
    const std::vector<ansi::ScreenLine> fastHistory = fast.takeScrolledOff();
    const std::vector<ansi::ScreenLine> plainHistory = plain.takeScrolledOff();
    for (std::size_t i = 0; i < std::min(fastHistory.size(), plainHistory.size()); ++i) {
        if (!(fastHistory[i] == plainHistory[i]))
            QFAIL(qPrintable(QStringLiteral("%1: history line %2: \"%3\", without the flood path \"%4\"")
                                 .arg(where).arg(i).arg(fastHistory[i].text, plainHistory[i].text)));
    }
    QVERIFY2(fastHistory.size() == plainHistory.size(),
             qPrintable(QStringLiteral("%1: %2 history lines, without the flood path %3; the first \"%4\", \"%5\"")
                            .arg(where).arg(fastHistory.size()).arg(plainHistory.size())
                            .arg(fastHistory.empty() ? QString() : fastHistory.front().text,
                                 plainHistory.empty() ? QString() : plainHistory.front().text)));
    for (int row = 0; row < plain.rows(); ++row) {
        if (!(fast.line(row) == plain.line(row)))
            QFAIL(qPrintable(QStringLiteral("%1: row %2: \"%3\", without the flood path \"%4\"")
                                 .arg(where).arg(row).arg(fast.line(row).text, plain.line(row).text)));
    }
    QCOMPARE_EQ(fast.cursorRow(), plain.cursorRow());
    QCOMPARE_EQ(fast.cursorColumn(), plain.cursorColumn());
    QCOMPARE_EQ(fast.takeOutput(), plain.takeOutput());
    QCOMPARE_EQ(fast.takeSavedLinesErased(), plain.takeSavedLinesErased());
    QCOMPARE_EQ(fast.alternateScreen(), plain.alternateScreen());
}

} // namespace

class TestFloodPath : public QObject {
    Q_OBJECT
private slots:
    // The seeds 1 to 2000 in four functions, so that they run side by side.
    void sameAsWithoutSeedsFrom1_data() { seedRows(1); }
    void sameAsWithoutSeedsFrom1() { sameAsWithout(); }
    void sameAsWithoutSeedsFrom501_data() { seedRows(501); }
    void sameAsWithoutSeedsFrom501() { sameAsWithout(); }
    void sameAsWithoutSeedsFrom1001_data() { seedRows(1001); }
    void sameAsWithoutSeedsFrom1001() { sameAsWithout(); }
    void sameAsWithoutSeedsFrom1501_data() { seedRows(1501); }
    void sameAsWithoutSeedsFrom1501() { sameAsWithout(); }
    void floodOfColouredLog();

private:
    // 500 seeds from `from`, 250 a row.
    void seedRows(quint32 from);
    // Reads firstSeed from the row that the running slot's _data function added, so one body
    // serves the four slots.
    void sameAsWithout();
};

void TestFloodPath::seedRows(quint32 from) {
    QTest::addColumn<quint32>("firstSeed");
    for (quint32 first = from; first < from + 500; first += 250)
        QTest::newRow(qPrintable(QStringLiteral("seeds %1 to %2").arg(first).arg(first + 249))) << first;
}

void TestFloodPath::sameAsWithout() {
    QFETCH(quint32, firstSeed);
    for (quint32 seed = firstSeed; seed < firstSeed + 250; ++seed) {
        const Case c = randomCase(seed);
        ansi::AnsiTerminal fast(c.rows, c.columns);
        ansi::AnsiTerminal plain(c.rows, c.columns);
        // Set before the first write, so that the whole stream goes through with the flood path
        // off.
        plain.setFloodPath(false);
        for (ansi::AnsiTerminal *terminal : {&fast, &plain}) {
            terminal->setHistoryLimit(c.historyLimit);
            terminal->setLineEndConversions(c.addLF, c.addCR);
        }
        qsizetype at = 0;
        for (std::size_t piece = 0; piece < c.cuts.size(); ++piece) {
            const QByteArrayView bytes = QByteArrayView(c.stream).sliced(at, c.cuts[piece] - at);
            fast.write(bytes);
            plain.write(bytes);
            at = c.cuts[piece];
            if (c.takeAfter[piece])
                compare(fast, plain, QStringLiteral("seed %1, piece %2").arg(seed).arg(piece));
            if (QTest::currentTestFailed())
                return;
        }
        // Also covers a case in which no piece asked for a take, and an empty stream, for which
        // the loop above does nothing.
        compare(fast, plain, QStringLiteral("seed %1 at the end").arg(seed));
        if (QTest::currentTestFailed())
            return;
    }
}

// The flood the path is for: a firmware log in colours, in one piece; the rows it built
// are those libvterm would have pushed, up to the last.
void TestFloodPath::floodOfColouredLog() {
    QByteArray log;
    for (int i = 0; i < 5000; ++i)
        log += "\x1b[0;3" + QByteArray::number(1 + i % 3) + "mI (" + QByteArray::number(i) +
               ") wifi: reading bytes\x1b[0m\r\n";
    ansi::AnsiTerminal fast(24, 80);
    ansi::AnsiTerminal plain(24, 80);
    plain.setFloodPath(false);
    fast.write(log);
    plain.write(log);
    compare(fast, plain, QStringLiteral("log"));
    // The second log starts on a screen already full of text, the first on an empty one.
    fast.write(log);
    plain.write(log);
    // The log's last CR LF leaves the cursor on the empty row 23, so its last line stands in row
    // 22.
    QCOMPARE(fast.line(22).text, QStringLiteral("I (4999) wifi: reading bytes"));
    compare(fast, plain, QStringLiteral("log twice"));
}

QTEST_APPLESS_MAIN(TestFloodPath)
#include "test_flood_path.moc"
