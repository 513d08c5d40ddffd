// A stream cut into pieces anywhere gives the same screen, history, cursor and answers as
// the whole: cut in two at every position, and in random small pieces; with the line-end
// conversions on too.

#include <QRandomGenerator>
#include <QTest>

#include "ansi_terminal.h"
#include "screen_dump.h"

namespace {

struct Result {
    QStringList screen;
    QByteArray output;
};

template <typename Pieces>
Result feed(const Pieces &pieces, bool addLF = false, bool addCR = false) {
    ansi::AnsiTerminal terminal(24, 80);
    terminal.setHistoryLimit(1 << 24);
    terminal.setLineEndConversions(addLF, addCR);
    for (const QByteArrayView piece : pieces)
        terminal.write(piece);
    return {ansi_test::dumpTerminal(terminal, terminal.takeScrolledOff()), terminal.takeOutput()};
}

// Empty when the same, else what differs first.
QString difference(const Result &got, const Result &whole) {
    if (got.output != whole.output)
        return QStringLiteral("answers %1, whole %2").arg(got.output.toPercentEncoding(), whole.output.toPercentEncoding());
    for (qsizetype i = 0; i < std::min(got.screen.size(), whole.screen.size()); ++i) {
        if (got.screen[i] != whole.screen[i])
            return QStringLiteral("line %1: %2, whole %3").arg(i + 1).arg(got.screen[i], whole.screen[i]);
    }
    return got.screen.size() == whole.screen.size() ? QString() : QStringLiteral("line count");
}

} // namespace

class TestPieceSplits : public QObject {
    Q_OBJECT
private slots:
    // Every cut, the first half's and the second half's in functions of their own, so that
    // they run side by side.
    void cutInTwoInTheFirstHalf_data() { streamRows(); }
    void cutInTwoInTheFirstHalf() { cutInTwo(Half::First); }
    void cutInTwoInTheSecondHalf_data() { streamRows(); }
    void cutInTwoInTheSecondHalf() { cutInTwo(Half::Second); }
    void cutInRandomSmallPieces_data() { streamRows(); }
    void cutInRandomSmallPieces();
    void lineEndConversionsCutInTheFirstHalf_data() { lineEndRows(); }
    void lineEndConversionsCutInTheFirstHalf() { lineEndConversionsCut(Half::First); }
    void lineEndConversionsCutInTheSecondHalf_data() { lineEndRows(); }
    void lineEndConversionsCutInTheSecondHalf() { lineEndConversionsCut(Half::Second); }

private:
    enum class Half { First, Second };
    // The first and the end of the cut positions in `half` of a stream of `size` bytes; the
    // two halves together cut before every byte but the first.
    static std::pair<qsizetype, qsizetype> cuts(Half half, qsizetype size) {
        if (half == Half::First)
            return {1, size / 2};
        return {size / 2, size};
    }
    void streamRows();
    void cutInTwo(Half half);
    void lineEndRows();
    void lineEndConversionsCut(Half half);
};

void TestPieceSplits::streamRows() {
    QTest::addColumn<QString>("name");
    for (const QString &name : ansi_test::recordedStreamNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestPieceSplits::cutInTwo(Half half) {
    QFETCH(QString, name);
    const QByteArray stream = ansi_test::recordedStream(name);
    const Result whole = feed(std::vector<QByteArrayView>{stream});
    QVERIFY(!whole.screen.isEmpty());
    const auto [from, to] = cuts(half, stream.size());
    for (qsizetype at = from; at < to; ++at) {
        const QByteArrayView view(stream);
        const QString difference = ::difference(feed(std::vector<QByteArrayView>{view.first(at), view.sliced(at)}), whole);
        if (!difference.isEmpty())
            QFAIL(qPrintable(QStringLiteral("cut at %1: %2").arg(at).arg(difference)));
    }
}

void TestPieceSplits::cutInRandomSmallPieces() {
    QFETCH(QString, name);
    const QByteArray stream = ansi_test::recordedStream(name);
    const Result whole = feed(std::vector<QByteArrayView>{stream});
    for (quint32 seed = 1; seed <= 20; ++seed) {
        QRandomGenerator random(seed);
        std::vector<QByteArrayView> pieces;
        for (qsizetype at = 0; at < stream.size();) {
            const qsizetype length = std::min<qsizetype>(1 + random.bounded(8), stream.size() - at);
            pieces.push_back(QByteArrayView(stream).sliced(at, length));
            at += length;
        }
        const QString difference = ::difference(feed(pieces), whole);
        if (!difference.isEmpty())
            QFAIL(qPrintable(QStringLiteral("pieces of seed %1: %2").arg(seed).arg(difference)));
    }
}

void TestPieceSplits::lineEndRows() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("addLF");
    QTest::addColumn<bool>("addCR");
    // Lua's readline sends lone CRs, the hand-made stream both lone CRs and lone LFs.
    QTest::newRow("lua-repl, add LF") << QStringLiteral("lua-repl") << true << false;
    QTest::newRow("lua-repl, both") << QStringLiteral("lua-repl") << true << true;
    QTest::newRow("handmade, add LF") << QStringLiteral("handmade") << true << false;
    QTest::newRow("handmade, add CR") << QStringLiteral("handmade") << false << true;
    QTest::newRow("handmade, both") << QStringLiteral("handmade") << true << true;
}

void TestPieceSplits::lineEndConversionsCut(Half half) {
    QFETCH(QString, name);
    QFETCH(bool, addLF);
    QFETCH(bool, addCR);
    const QByteArray stream = ansi_test::recordedStream(name);
    const Result whole = feed(std::vector<QByteArrayView>{stream}, addLF, addCR);
    QVERIFY(whole.screen != feed(std::vector<QByteArrayView>{stream}).screen); // they do add
    const auto [from, to] = cuts(half, stream.size());
    for (qsizetype at = from; at < to; ++at) {
        const QByteArrayView view(stream);
        const QString difference =
            ::difference(feed(std::vector<QByteArrayView>{view.first(at), view.sliced(at)}, addLF, addCR), whole);
        if (!difference.isEmpty())
            QFAIL(qPrintable(QStringLiteral("cut at %1: %2").arg(at).arg(difference)));
    }
}

QTEST_APPLESS_MAIN(TestPieceSplits)
#include "test_piece_splits.moc"
