// The output queue between writers and the I/O thread: whole blocks, the bounded wait, the
// wake-up of an idle taker, and a close that lets waiting writers go.

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <thread>

#include "comm_error.h"
#include "comm_test_support.h"
#include "output_queue.h"

using namespace std::chrono_literals;
using comm::OutputQueue;

// A queue is built with a capacity in bytes and the longest time a writer waits for room. open()
// is given the callback that wakes the taker. From then on write() returns true when the block is
// queued, returns false when the queue is closed, and throws CommError when the wait runs out.
class TestOutputQueue : public QObject {
    Q_OBJECT
private slots:
    void admission_data();
    void admission();
    void fullQueueFailsAfterTheWait();
    void roomMadeWithinTheWaitIsTaken();
    void closeLetsWaitingWriterGo();
    void closedQueueTakesNothing();
    void idleTakerIsWokenOnlyByTheFirstBlock();
};

void TestOutputQueue::admission_data() {
    QTest::addColumn<int>("queued");
    QTest::addColumn<int>("block");
    QTest::addColumn<bool>("admitted");
    // 60 + 40 is exactly the capacity of 100, while the 61 + 40 of the next row makes 101.
    QTest::newRow("fills the queue exactly") << 60 << 40 << true;
    QTest::newRow("one byte too many") << 61 << 40 << false;
    // A block of 250 could never fit into 100, so it is admitted when nothing else is queued. A
    // single waiting byte is enough to refuse it.
    QTest::newRow("larger than the queue, queue empty") << 0 << 250 << true;
    QTest::newRow("larger than the queue, queue not empty") << 1 << 250 << false;
}

void TestOutputQueue::admission() {
    QFETCH(int, queued);
    QFETCH(int, block);
    QFETCH(bool, admitted);
    // Nobody takes from this queue, so the refused rows sit out the whole wait. It is short for
    // that reason.
    OutputQueue queue(100, 50ms);
    queue.open([] {});
    if (queued > 0)
        QVERIFY(queue.write(commtest::bytePattern(queued).constData(), queued));
    const QString error = commtest::commErrorOf(
        [&] { queue.write(commtest::bytePattern(block, 1).constData(), block); });
    QCOMPARE(error, admitted ? QStringLiteral("<no error>")
                             : QStringLiteral("Output buffer is full. Please check comm status."));
    // A refused block leaves no part behind: the size stays at 61 or 1.
    QCOMPARE(queue.size(), admitted ? queued + block : queued);
}

void TestOutputQueue::fullQueueFailsAfterTheWait() {
    OutputQueue queue(10, 300ms);
    queue.open([] {});
    QVERIFY(queue.write("0123456789", 10));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(commtest::commErrorOf([&] { queue.write("x", 1); }),
             QStringLiteral("Output buffer is full. Please check comm status."));
    // Slightly less than the 300 ms wait is asked for, which leaves slack for timer rounding.
    QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
}

void TestOutputQueue::roomMadeWithinTheWaitIsTaken() {
    OutputQueue queue(10, 5000ms);
    queue.open([] {});
    QVERIFY(queue.write("0123456789", 10));
    std::thread taker([&] {
        std::this_thread::sleep_for(100ms);
        QCOMPARE(queue.take(4), QByteArray("0123"));
    });
    // Blocks until the taker has removed 4 of the 10 bytes. The 6 left plus these 4 fill the queue
    // exactly.
    QVERIFY(queue.write("abcd", 4));
    taker.join();
    QCOMPARE(queue.take(100), QByteArray("456789abcd"));
}

void TestOutputQueue::closeLetsWaitingWriterGo() {
    // The wait is a minute long, so a prompt end of the writer can only come from the close.
    OutputQueue queue(10, 60000ms);
    queue.open([] {});
    QVERIFY(queue.write("0123456789", 10));
    // -1 means that write() has not returned, 0 that it was refused and 1 that it was queued.
    std::atomic<int> result{-1};
    std::thread writer([&] { result = queue.write("x", 1) ? 1 : 0; });
    std::this_thread::sleep_for(50ms); // most likely waiting for room by now; either way it must end
    queue.close();
    writer.join();
    QCOMPARE(result.load(), 0);
    QCOMPARE(queue.size(), 0);
}

void TestOutputQueue::closedQueueTakesNothing() {
    OutputQueue queue(10, 1000ms);
    QVERIFY(!queue.write("abc", 3));
    queue.open([] {});
    QVERIFY(queue.write("abc", 3));
    queue.close();
    QVERIFY(!queue.write("def", 3));
    // The "abc" queued before the close is gone as well.
    QCOMPARE(queue.take(10), QByteArray());
}

// The queue calls the taker only when it is idle, and it becomes idle by a take() that finds
// nothing. Emptying the queue is not enough.
void TestOutputQueue::idleTakerIsWokenOnlyByTheFirstBlock() {
    OutputQueue queue(100, 1000ms);
    int wakes = 0;
    queue.open([&] { ++wakes; });
    QVERIFY(queue.write("ab", 2));
    QVERIFY(queue.write("cd", 2));
    QCOMPARE(wakes, 1);
    // A take may cut across blocks: "ab" and "cd" give "abc", and "d" stays in front of the next
    // block.
    QCOMPARE(queue.take(3), QByteArray("abc"));
    QVERIFY(queue.write("ef", 2)); // the taker is busy: it will come back by itself
    QCOMPARE(wakes, 1);
    QCOMPARE(queue.take(10), QByteArray("def"));
    QCOMPARE(queue.take(10), QByteArray()); // found empty: idle now
    QVERIFY(queue.write("g", 1));
    QCOMPARE(wakes, 2);
}

QTEST_GUILESS_MAIN(TestOutputQueue)
#include "test_output_queue.moc"
