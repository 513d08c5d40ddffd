// The boot loader's handshake through a host without a window: the reset pulse and the
// request, the pause that keeps the reset's own output from counting, the wait for "C", and
// what ends it early.

#include <QTest>

#include "boot_handshake.h"
#include "fake_loader_host.h"

using namespace loader;

namespace {
// The fake host ticks once a wait, and a phase ends only when the ticks have passed its limit, so
// it takes one wait more than the limit: 10 ticks would take 11 waits.
constexpr int kPauseWaits = kHandshakePauseTicks + 1;
} // namespace

// Every test builds its own FakeLoaderHost, so wait numbers start from 1 and no answer carries
// over.
class TestBootHandshake : public QObject {
    Q_OBJECT
private slots:
    void resetThenRequestWithTheSizeClass_data();
    void resetThenRequestWithTheSizeClass();
    void answersDuringThePauseDoNotCount();
    void bootLoaderStartRequestEndsTheWait_data();
    void bootLoaderStartRequestEndsTheWait();
    void noAnswerTimesOut();
    void boardGoneEndsEitherWait_data();
    void boardGoneEndsEitherWait();
};

void TestBootHandshake::resetThenRequestWithTheSizeClass_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("letter");
    QTest::newRow("small") << qint64(1000) << QByteArray("a");
    QTest::newRow("middle") << qint64(90000) << QByteArray("b");
    QTest::newRow("large") << qint64(220001) << QByteArray("d");
}

void TestBootHandshake::resetThenRequestWithTheSizeClass() {
    QFETCH(qint64, size);
    QFETCH(QByteArray, letter);
    FakeLoaderHost host;
    // The first wait after the pause is the earliest at which an answer counts.
    host.answers[kPauseWaits + 1] = "C";
    QCOMPARE(runBootHandshake(host, size), HandshakeEnd::BootLoaderReady);
    // Compares the whole record, so an extra or reordered step fails too. The middle entry is a
    // single backslash, sent before the size letter.
    QCOMPARE(host.steps, (QList<QByteArray>{"pulse 100", "write \\", "write " + letter}));
}

void TestBootHandshake::answersDuringThePauseDoNotCount() {
    FakeLoaderHost host;
    // Wait 3 lies within the pause, so this "C" has to be discarded and the handshake goes on to
    // time out.
    host.answers[3] = "reset\r\nC";
    QCOMPARE(runBootHandshake(host, 100), HandshakeEnd::TimedOut);
    QVERIFY(!host.received().contains('C'));
}

void TestBootHandshake::bootLoaderStartRequestEndsTheWait_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("alone") << QByteArray("C");
    QTest::newRow("after the boot loader's banner") << QByteArray("Boot Loader 1.1\r\nC");
}

void TestBootHandshake::bootLoaderStartRequestEndsTheWait() {
    QFETCH(QByteArray, answer);
    FakeLoaderHost host;
    host.answers[kPauseWaits + 40] = answer;
    QCOMPARE(runBootHandshake(host, 100), HandshakeEnd::BootLoaderReady);
    // The handshake must return in the very wait that brought the "C", not a later one.
    QCOMPARE(host.waits, kPauseWaits + 40);
}

void TestBootHandshake::noAnswerTimesOut() {
    FakeLoaderHost host;
    // Text without a capital C neither ends the wait nor prolongs it.
    host.answers[kPauseWaits + 5] = "no boot loader here\r\n";
    QCOMPARE(runBootHandshake(host, 100), HandshakeEnd::TimedOut);
    // Both phases run to their limits, each with its one extra wait.
    QCOMPARE(host.waits, kPauseWaits + kHandshakeAnswerTicks + 1);
}

void TestBootHandshake::boardGoneEndsEitherWait_data() {
    QTest::addColumn<int>("atWait");
    QTest::newRow("in the pause") << 5;
    QTest::newRow("waiting for the answer") << kPauseWaits + 10;
}

void TestBootHandshake::boardGoneEndsEitherWait() {
    QFETCH(int, atWait);
    FakeLoaderHost host;
    // boardReachable() turns false as soon as waits reaches this number, in the same wait that
    // delivers the answer below, so the handshake must look at the board before it looks at the
    // text.
    host.unreachableAt = atWait;
    host.answers[atWait] = "C"; // even an answer that came with it is not taken
    QCOMPARE(runBootHandshake(host, 100), HandshakeEnd::Unreachable);
    QCOMPARE(host.waits, atWait);
}

QTEST_GUILESS_MAIN(TestBootHandshake)
#include "test_boot_handshake.moc"
