// Data through the port object over a real pseudo-terminal: both ways in order, a 20 MiB
// flood in bounded batches while the user-interface thread's timers keep running, writes
// from two threads at once, close discarding queued output, purge, and reopening.

#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "comm_error.h"
#include "comm_test_support.h"
#include "pty_pair.h"
#include "va_comm.h"
#include "va_comm_component.h"

using commtest::bytePattern;
using commtest::RxCollector;

namespace {
constexpr int kLongWait = 300000; // bounded waits only catch a hang; sanitizer builds are slow

// The pair is declared before the port, so it exists when the constructor asks for its device path
// and is destroyed after the port.
struct OpenPty {
    testsupport::PtyPair pty;
    TVaComm port;
    OpenPty() {
        port.SetPortName(pty.devicePath());
        port.Open();
    }
};

// A component that writes as the XModem worker does.
struct Writer : TVaCommComponent {
    void ReceiveData(const char *, int) override {}
};
} // namespace

// Each test builds its own pseudo-terminal and port, drives the far end through the pair and waits
// with the QTRY macros. Those waits run the event loop, which the port's events need to reach the
// collector, so a blocking call on this thread must not stand where input is still expected.
class TestCommPtyTransfer : public QObject {
    Q_OBJECT
private slots:
    void bytesBothWays_data();
    void bytesBothWays();
    void floodArrivesWholeInBoundedBatches();
    void writesFromTwoThreadsArriveWhole_data();
    void writesFromTwoThreadsArriveWhole();
    void closeDiscardsQueuedOutput();
    void purgeDropsWaitingInput();
    void opensAgainAfterClose();
};

void TestCommPtyTransfer::bytesBothWays_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("block"); // 1: WriteChar for every byte
    QTest::newRow("one byte") << 1 << 1;
    QTest::newRow("every byte value, one at a time") << 2048 << 1;
    QTest::newRow("one block") << 4096 << 4096;
    // 300 calls of WriteText, each with a full block: the last one starts at 299000.
    QTest::newRow("300000 bytes in blocks of 1000") << 300000 << 1000;
}

// Both directions run at once. The peer writes and reads on threads of its own, because either
// call may block until the port moves data, while this thread has to queue output and then serve
// the event loop for the input.
void TestCommPtyTransfer::bytesBothWays() {
    QFETCH(int, size);
    QFETCH(int, block);
    OpenPty p;
    RxCollector rx(p.port);
    const QByteArray toPort = bytePattern(size, 1);
    const QByteArray toPeer = bytePattern(size, 2);

    bool peerWrote = false;
    // The result is kept in a plain bool, which is read only after the join.
    std::thread peer([&] { peerWrote = p.pty.write(toPort); });
    QByteArray atPeer;
    std::thread peerReader([&] { atPeer = p.pty.read(size, 20000); });
    // With a block of 1 the loop goes through WriteChar. With 4096 of 4096 it runs once, and mid()
    // would shorten a last block that overran the end.
    for (int at = 0; at < size; at += block)
        QVERIFY(block == 1 ? p.port.WriteChar(toPeer[at]) : p.port.WriteText(toPeer.mid(at, block)));
    QTRY_COMPARE_WITH_TIMEOUT(rx.received.size(), toPort.size(), kLongWait);
    peer.join();
    peerReader.join();
    QVERIFY(peerWrote);
    QCOMPARE(rx.received, toPort);
    QCOMPARE(atPeer, toPeer);
    // Count is what waited when the event was raised; more may have come by the read.
    for (int i = 0; i < rx.counts.size(); ++i)
        QVERIFY(rx.counts[i] > 0 && rx.counts[i] <= rx.batchSizes[i]);
}

// The timer and the port's events share this thread's event loop, so ticks can only grow during
// the flood if handling the input lets the loop get round to its timers.
void TestCommPtyTransfer::floodArrivesWholeInBoundedBatches() {
    OpenPty p;
    RxCollector rx(p.port);
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    // -1 marks that no batch has come yet. The first OnRxChar stores the tick count, so ticks from
    // before the data arrived do not count as proof.
    int ticksAtFirstBatch = -1;
    connect(&p.port, &TVaComm::OnRxChar, [&] {
        if (ticksAtFirstBatch < 0)
            ticksAtFirstBatch = ticks;
    });

    // 20 << 20 is 20971520 bytes, written from a thread because the peer can go on only as the
    // port reads.
    const QByteArray flood = bytePattern(20 << 20, 3);
    bool peerWrote = false;
    std::thread peer([&] { peerWrote = p.pty.write(flood); });
    QTRY_COMPARE_WITH_TIMEOUT(rx.received.size(), flood.size(), kLongWait);
    // Taken as soon as the last byte is in, so that only ticks during the flood are compared.
    const int ticksAtEnd = ticks;
    peer.join();

    QVERIFY(peerWrote);
    QVERIFY(rx.received == flood);
    QVERIFY2(rx.batchSizes.size() > 1, "one batch for the whole flood");
    QVERIFY(*std::max_element(rx.batchSizes.begin(), rx.batchSizes.end()) <= comm::kReadBufferSize);
    QVERIFY2(ticksAtEnd > ticksAtFirstBatch, "timers stood still during the flood");
}

void TestCommPtyTransfer::writesFromTwoThreadsArriveWhole_data() {
    QTest::addColumn<bool>("throughComponent");
    QTest::newRow("both through the port") << false;
    QTest::newRow("worker through a component") << true;
}

// Each block is tagged with its writer and number, and its filler follows from both, so a
// lost, doubled, torn or misplaced block shows in the stream.
void TestCommPtyTransfer::writesFromTwoThreadsArriveWhole() {
    QFETCH(bool, throughComponent);
    constexpr int kBlocks = 400;
    constexpr int kBlockSize = 1000;
    // Three header bytes lie over the filler. They are needed because the seeds overlap: 'U' is 85
    // and 'W' is 87, so block 2 of U and block 0 of W have the same seed, and only the header
    // tells them apart. Number 399 is stored as 1 and 143, since 256 + 143 = 399.
    const auto makeBlock = [](char tag, int number) {
        QByteArray b = bytePattern(kBlockSize, tag + number);
        b[0] = tag;
        b[1] = char(number >> 8);
        b[2] = char(number & 0xFF);
        return b;
    };
    OpenPty p;
    Writer component;
    component.SetComm(&p.port);

    QByteArray atPeer;
    std::thread peerReader([&] { atPeer = p.pty.read(2 * kBlocks * kBlockSize, 20000); });
    int workerQueued = 0;
    std::thread worker([&] {
        for (int i = 0; i < kBlocks; ++i) {
            const QByteArray b = makeBlock('W', i);
            // WriteBuf gives a byte count and WriteText a bool, so the count is compared with the
            // block size to get one yes or no for both paths.
            const bool queued = throughComponent ? component.WriteBuf(b.constData(), int(b.size())) == kBlockSize
                                                 : p.port.WriteText(b);
            // Only the worker touches the counter until the join. The check against kBlocks then
            // happens on the test's own thread.
            workerQueued += queued;
        }
    });
    for (int i = 0; i < kBlocks; ++i)
        QVERIFY(p.port.WriteText(makeBlock('U', i)));
    worker.join();
    peerReader.join();
    QCOMPARE(workerQueued, kBlocks);

    QCOMPARE(atPeer.size(), 2 * kBlocks * kBlockSize);
    // One counter per writer: index 0 for 'U', index 1 for 'W'. The two may interleave in any way,
    // but each writer's own blocks must come in the order it queued them.
    int next[2] = {0, 0};
    for (qsizetype at = 0; at < atPeer.size(); at += kBlockSize) {
        const QByteArray b = atPeer.mid(at, kBlockSize);
        QVERIFY(b[0] == 'U' || b[0] == 'W');
        // A reference, so the increment below moves this writer's counter on. A lost block 7 would
        // show as block 8 compared with an expected 7.
        int &expected = next[b[0] == 'W'];
        QCOMPARE(b, makeBlock(b[0], expected));
        ++expected;
    }
    QCOMPARE(next[0], kBlocks);
    QCOMPARE(next[1], kBlocks);
}

// The writer keeps the queue full until the close ends it: a full queue throws CommError and the
// loop tries again, while a closed port makes WriteText return false and the thread returns. The
// join therefore also shows that Close lets a writer go.
void TestCommPtyTransfer::closeDiscardsQueuedOutput() {
    OpenPty p;
    const QByteArray block = bytePattern(4096, 4);
    std::atomic<qsizetype> queued{0};
    std::atomic<bool> queueFull{false};
    std::thread writer([&] {
        // The peer reads nothing, so the queue fills and stays full until the close.
        for (;;) {
            try {
                if (!p.port.WriteText(block))
                    return;
                // Only blocks that were accepted are counted, so the total can be set against what
                // reached the peer.
                queued += block.size();
            } catch (const CommError &) {
                queueFull = true;
            }
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(queueFull, kLongWait);
    p.port.Close();
    writer.join();
    QVERIFY(!p.port.Active());

    const QByteArray atPeer = p.pty.readUntilQuiet(300);
    // Bytes the driver had already taken may still arrive, so the test asks for fewer than were
    // queued, not for none.
    QVERIFY2(atPeer.size() < queued, qPrintable(QStringLiteral("%1 of %2").arg(atPeer.size()).arg(queued)));
    // What did arrive must be an unbroken start of the stream. With 10000 bytes, the pieces at 0
    // and 4096 must be whole blocks and the 1808 bytes at 8192 must be the beginning of one.
    for (qsizetype at = 0; at < atPeer.size(); at += block.size())
        QVERIFY(block.startsWith(atPeer.mid(at, block.size())));
}

void TestCommPtyTransfer::purgeDropsWaitingInput() {
    OpenPty p;
    int events = 0;
    connect(&p.port, &TVaComm::OnRxChar, [&] { ++events; }); // announced, not taken
    QVERIFY(p.pty.write(QByteArrayLiteral("stale")));
    // The event proves that the bytes have reached the port. Purging earlier could miss bytes
    // still on their way.
    QTRY_VERIFY_WITH_TIMEOUT(events > 0, kLongWait);
    p.port.Purge();
    QCOMPARE(p.port.ReadText(), QByteArray());
    // Connected only after the purge. The comparison below is with the whole text, so a leftover
    // "stale" in front of "fresh" would fail it.
    RxCollector rx(p.port);
    QVERIFY(p.pty.write(QByteArrayLiteral("fresh")));
    QTRY_COMPARE_WITH_TIMEOUT(rx.received, QByteArray("fresh"), kLongWait);
}

// The first round uses the port as OpenPty opened it, the second uses it after a close and a new
// open on the same device. The collector stays connected throughout, so its connection must
// survive the close.
void TestCommPtyTransfer::opensAgainAfterClose() {
    OpenPty p;
    RxCollector rx(p.port);
    for (const QByteArray &round : {QByteArrayLiteral("first"), QByteArrayLiteral("second")}) {
        // Cleared so that each round is compared with its own text alone.
        rx.received.clear();
        QVERIFY(p.pty.write(round));
        QTRY_COMPARE_WITH_TIMEOUT(rx.received, round, kLongWait);
        QVERIFY(p.port.WriteText(round));
        QCOMPARE(p.pty.read(int(round.size())), round);
        p.port.Close();
        QVERIFY(!p.port.Active());
        p.port.Open();
    }
}

QTEST_GUILESS_MAIN(TestCommPtyTransfer)
#include "test_comm_pty_transfer.moc"
