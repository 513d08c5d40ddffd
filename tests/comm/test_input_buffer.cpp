// The input buffer between the I/O thread and the user-interface thread: one pending
// notification at a time, the cap with its pause and resume, a failure reported once.

#include <QTest>

#include "input_buffer.h"

using comm::InputBuffer;

class TestInputBuffer : public QObject {
    Q_OBJECT
private slots:
    void oneNotificationPendingAtATime();
    void fullBufferPausesReadingUntilTaken();
    void failureIsReportedOnce();
    void discardDropsBytesAndPause();
};

void TestInputBuffer::oneNotificationPendingAtATime() {
    InputBuffer input(100);
    QVERIFY(input.append("ab", 2));
    QVERIFY(!input.append("cd", 2));
    QCOMPARE(input.acknowledge().waiting, 4);
    QVERIFY(input.append("e", 1)); // after the acknowledgement the next bytes ask again
    bool resume = true;
    QCOMPARE(input.takeAll(resume), QByteArray("abcde"));
    QVERIFY(!resume);
    QCOMPARE(input.acknowledge().waiting, 0);
}

void TestInputBuffer::fullBufferPausesReadingUntilTaken() {
    InputBuffer input(4);
    QVERIFY(!input.pauseWhenFull());
    input.append("abcd", 4);
    QCOMPARE(input.room(), 0);
    QVERIFY(input.pauseWhenFull());
    bool resume = false;
    QCOMPARE(input.takeAll(resume), QByteArray("abcd"));
    QVERIFY(resume);
    QCOMPARE(input.room(), 4);
    input.takeAll(resume);
    QVERIFY(!resume); // woken once only
}

void TestInputBuffer::failureIsReportedOnce() {
    InputBuffer input(10);
    input.append("x", 1);
    QVERIFY(!input.fail(5)); // joins the notification already pending
    const InputBuffer::Notice notice = input.acknowledge();
    QCOMPARE(notice.waiting, 1);
    QCOMPARE(notice.failure, 5);
    QCOMPARE(input.acknowledge().failure, 0);
}

void TestInputBuffer::discardDropsBytesAndPause() {
    InputBuffer input(2);
    input.append("ab", 2);
    QVERIFY(input.pauseWhenFull());
    input.discard();
    bool resume = true;
    QCOMPARE(input.takeAll(resume), QByteArray());
    QVERIFY(!resume);
    QCOMPARE(input.room(), 2);
}

QTEST_GUILESS_MAIN(TestInputBuffer)
#include "test_input_buffer.moc"
