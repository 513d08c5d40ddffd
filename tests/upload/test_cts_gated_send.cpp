// The binary upload's CTS gating through a host without a window: every byte is let through
// only after CTS was seen on for it, the file arrives exactly, and what ends it early.

#include <QBuffer>
#include <QTest>
#include <QThread>
#include <stdexcept>

#include "cts_gated_send.h"
#include "fake_upload_host.h"
#include "test_files.h"

using namespace upload;

namespace {
// A file in memory, open for reading.
class MemoryFile : public QBuffer {
public:
    explicit MemoryFile(const QByteArray &data) {
        setData(data);
        open(QIODevice::ReadOnly);
    }
};

// A file whose reads fail once `good` bytes were read.
class FailingFile : public QIODevice {
public:
    explicit FailingFile(qint64 good) : good_(good) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return false; }

protected:
    qint64 readData(char *data, qint64 max) override {
        if (good_ == 0) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = qMin(max, good_);
        std::fill_n(data, n, 'x');
        good_ -= n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 good_;
};
} // namespace

class TestCtsGatedSend : public QObject {
    Q_OBJECT
private slots:
    void fileArrivesExactly();
    void ctsOffHoldsTheNextByte();
    void whatEndsItWhileHeld_data();
    void whatEndsItWhileHeld();
    void cancelIsServedWhileCtsStaysOn();
    void readFailureIsAnError();
};

void TestCtsGatedSend::fileArrivesExactly() {
    const QByteArray data = testsupport::patternData(200000);
    MemoryFile file(data);
    FakeUploadHost host;
    QCOMPARE(sendGatedByCts(host, file), UploadEnd::Done);
    QCOMPARE(host.written, data);
    QCOMPARE(host.progress.last(), qint64(data.size()));
    QCOMPARE(host.ctsQueries, data.size()); // once before every byte
    QCOMPARE(host.waits, 0);
}

void TestCtsGatedSend::ctsOffHoldsTheNextByte() {
    const QByteArray data = testsupport::patternData(5000);
    MemoryFile file(data);
    FakeUploadHost host;
    // CTS goes off at the 301st query and stays off for 5 waits.
    bool off = false;
    host.cts = [&](int query) {
        if (query == 301)
            off = true;
        return !off;
    };
    QList<qsizetype> writtenAtWaits;
    host.onWait = [&](int wait) {
        writtenAtWaits.append(host.written.size());
        if (wait == 5)
            off = false;
    };
    QCOMPARE(sendGatedByCts(host, file), UploadEnd::Done);
    // The 300 bytes let through were written before the wait, and not one more during it.
    QCOMPARE(writtenAtWaits, (QList<qsizetype>{300, 300, 300, 300, 300}));
    QCOMPARE(host.written, data);
}

void TestCtsGatedSend::whatEndsItWhileHeld_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("window closing") << "closing";
    QTest::newRow("device gone") << "lost";
}

void TestCtsGatedSend::whatEndsItWhileHeld() {
    QFETCH(QString, what);
    MemoryFile file(testsupport::patternData(5000));
    FakeUploadHost host;
    host.cts = [](int query) { return query <= 10; };
    host.onWait = [&](int wait) {
        if (wait == 3)
            host.stopFor(what);
    };
    QCOMPARE(sendGatedByCts(host, file), UploadEnd::Interrupted);
    QCOMPARE(host.written.size(), 10);
    QCOMPARE(host.waits, 3);
}

void TestCtsGatedSend::cancelIsServedWhileCtsStaysOn() {
    MemoryFile file(testsupport::patternData(100000));
    FakeUploadHost host;
    // A slow line: each run of bytes takes longer than the upload goes between servings.
    host.onWrite = [](const QByteArray &) { QThread::msleep(6); };
    host.onPending = [&] { host.session.requestCancel(); };
    QCOMPARE(sendGatedByCts(host, file), UploadEnd::Interrupted);
    QCOMPARE(host.pendingServed, 1);
    QVERIFY(host.written.size() < 100000);
    QCOMPARE(host.progress.last(), qint64(host.written.size()));
}

void TestCtsGatedSend::readFailureIsAnError() {
    FailingFile file(70000);
    FakeUploadHost host;
    try {
        sendGatedByCts(host, file);
        QFAIL("no error");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Input/output error"));
    }
    QCOMPARE(host.written, QByteArray(70000, 'x')); // what was read before goes out, nothing is made up
}

QTEST_GUILESS_MAIN(TestCtsGatedSend)
#include "test_cts_gated_send.moc"
