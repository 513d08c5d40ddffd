// The packet events are posted, not waited for: a handler that blocks the user-interface
// thread or runs an event loop of its own does not hold the transfer up; what a handler gets
// is a pair that happened, in order, the last block's last and before the end, never nested;
// and a component destroyed with events still posted gets none of them. Against the tests'
// own streaming peers, on threads of their own.

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "engine_rig.h"
#include "streaming_peer.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
// Only a hang outlasts this.
constexpr int kHoldBoundMs = 30000;

enum class Handler { Blocks, RunsEventLoop };

// Holds the user-interface thread until `done` is set: blocked outright, or in an event loop of
// its own, as a message box would. False when the bound ran out first.
bool holdUntil(const std::atomic<bool> &done, Handler how) {
    const QDeadlineTimer bound(kHoldBoundMs);
    if (how == Handler::Blocks) {
        while (!done && !bound.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done;
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done || bound.hasExpired())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return done;
}

void busyFor(std::chrono::microseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
    }
}

// The far side of one streaming transfer, on a thread of its own: the tests' streaming
// sender when the engine receives, its streaming receiver when the engine sends.
class Peer {
public:
    Peer(EngineRig &rig, TVaTransferMode engineMode, const QByteArray &data)
        : thread_([this, &rig, engineMode, data] {
              if (engineMode == TVaTransferMode::tmDownload) {
                  ok_ = streamFile(rig.peerFd(), data);
              } else {
                  bool ended = false;
                  const QByteArray received = receiveStream(rig.peerFd(), ended);
                  ok_ = ended && received == padded(data, 1024);
              }
              done_ = true;
          }) {}
    ~Peer() { join(); }
    const std::atomic<bool> &done() const { return done_; }
    // The peer's end was acknowledged and the data were the file's.
    bool succeeded() {
        join();
        return ok_;
    }

private:
    void join() {
        if (thread_.joinable())
            thread_.join();
    }

    bool ok_ = false;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Streams blocks at the engine's receiver until told to stop, never blocking for long.
void streamUntil(int fd, const std::atomic<bool> &stop) {
    char request = 0;
    pollfd in{fd, POLLIN, 0};
    while (!stop && (::poll(&in, 1, 10) <= 0 || ::read(fd, &request, 1) != 1 || request != 'G')) {
    }
    for (int n = 1; !stop; ++n) {
        const QByteArray frame = block(n, pattern(1024, n), 1024, Check::Crc);
        for (qsizetype done = 0; done < frame.size() && !stop;) {
            pollfd out{fd, POLLOUT, 0};
            if (::poll(&out, 1, 10) <= 0)
                continue;
            const ssize_t written = ::write(fd, frame.constData() + done, size_t(frame.size() - done));
            if (written <= 0)
                return;
            done += written;
        }
    }
}
} // namespace

class TestXModemPacketEvents : public QObject {
    Q_OBJECT

private slots:
    void heldHandlerDoesNotHoldTheTransfer_data();
    void heldHandlerDoesNotHoldTheTransfer();
    void eventsAreRealInOrderAndEndLast_data();
    void eventsAreRealInOrderAndEndLast();
    void destructionWithEventsPosted_data();
    void destructionWithEventsPosted();

private:
    void directions();
};

void TestXModemPacketEvents::directions() {
    QTest::addColumn<TVaTransferMode>("mode");
    QTest::addColumn<QByteArray>("data");
}

void TestXModemPacketEvents::heldHandlerDoesNotHoldTheTransfer_data() {
    directions();
    QTest::addColumn<Handler>("handler");
    const QByteArray data = pattern(256 * 1024 + 5, 3);
    QTest::newRow("receiving, a handler that blocks") << TVaTransferMode::tmDownload << data << Handler::Blocks;
    QTest::newRow("receiving, a handler with an event loop") << TVaTransferMode::tmDownload << data << Handler::RunsEventLoop;
    QTest::newRow("sending, a handler that blocks") << TVaTransferMode::tmUpload << data << Handler::Blocks;
    QTest::newRow("sending, a handler with an event loop") << TVaTransferMode::tmUpload << data << Handler::RunsEventLoop;
}

// The first packet handler holds the user-interface thread until the peer has seen the end
// of the transfer: the worker went on without it.
void TestXModemPacketEvents::heldHandlerDoesNotHoldTheTransfer() {
    QFETCH(TVaTransferMode, mode);
    QFETCH(QByteArray, data);
    QFETCH(Handler, handler);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("f.bin"));
    if (mode == TVaTransferMode::tmUpload)
        QVERIFY(testsupport::writeFile(file, data));
    int depth = 0, deepest = 0;
    bool held = false, peerDoneWhileHeld = false, endInsideHandler = false;
    std::unique_ptr<Peer> peer;
    connect(&rig.engine(), &TVaXModem::OnPacketEvent, &rig.engine(), [&] {
        deepest = std::max(deepest, ++depth);
        if (!std::exchange(held, true))
            peerDoneWhileHeld = holdUntil(peer->done(), handler);
        --depth;
    });
    connect(&rig.engine(), &TVaXModem::OnTransferEnd, &rig.engine(), [&] { endInsideHandler = depth > 0; });
    rig.start(mode, file, TVaXProtocol::XModemG);
    peer = std::make_unique<Peer>(rig, mode, data);
    QCOMPARE(rig.waitForEnd(), 0);
    QVERIFY(peer->succeeded());
    QVERIFY(peerDoneWhileHeld);
    QCOMPARE(deepest, 1);
    QVERIFY(!endInsideHandler);
    // Everything that went through while the handler was held, in one event.
    QVERIFY(rig.log().packets.size() <= 2);
    const int blocks = int(padded(data, 1024).size() / 1024);
    const int size = int(data.size());
    const QString fault = packetEventsFault(rig.log().packets, blocks, [&](int n) {
        return mode == TVaTransferMode::tmUpload ? std::min(n * 1024, size) : n * 1024;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    if (mode == TVaTransferMode::tmDownload)
        QVERIFY(testsupport::readFile(file) == padded(data, 1024));
}

void TestXModemPacketEvents::eventsAreRealInOrderAndEndLast_data() {
    directions();
    QTest::addColumn<int>("handlerUs");
    for (int size : {1, 1025, 1024 * 1024 + 100})
        for (int handlerUs : {0, 300}) {
            const QByteArray data = pattern(size, size % 251);
            QTest::addRow("receiving %d bytes, handler %d us", size, handlerUs)
                << TVaTransferMode::tmDownload << data << handlerUs;
            QTest::addRow("sending %d bytes, handler %d us", size, handlerUs)
                << TVaTransferMode::tmUpload << data << handlerUs;
        }
}

// A handler slower than the line: fewer events than blocks, each one a pair that happened.
void TestXModemPacketEvents::eventsAreRealInOrderAndEndLast() {
    QFETCH(TVaTransferMode, mode);
    QFETCH(QByteArray, data);
    QFETCH(int, handlerUs);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("f.bin"));
    if (mode == TVaTransferMode::tmUpload)
        QVERIFY(testsupport::writeFile(file, data));
    QStringList order;
    connect(&rig.engine(), &TVaXModem::OnPacketEvent, &rig.engine(), [&] {
        order.append(QStringLiteral("packet"));
        busyFor(std::chrono::microseconds(handlerUs));
    });
    connect(&rig.engine(), &TVaXModem::OnTransferEnd, &rig.engine(), [&] { order.append(QStringLiteral("end")); });
    rig.start(mode, file, TVaXProtocol::XModemG);
    Peer peer(rig, mode, data);
    QCOMPARE(rig.waitForEnd(), 0);
    QVERIFY(peer.succeeded());
    QCOMPARE(order.count(QStringLiteral("end")), 1);
    QCOMPARE(order.last(), QStringLiteral("end"));
    const int blocks = int(padded(data, 1024).size() / 1024);
    const int size = int(data.size());
    const QString fault = packetEventsFault(rig.log().packets, blocks, [&](int n) {
        return mode == TVaTransferMode::tmUpload ? std::min(n * 1024, size) : n * 1024;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestXModemPacketEvents::destructionWithEventsPosted_data() {
    QTest::addColumn<bool>("insideHandler");
    QTest::newRow("destroyed between events") << false;
    QTest::newRow("destroyed by a packet handler") << true;
}

// Destroyed in the middle of a stream while a later block's event waits to be served: no
// event comes during or after the destruction, and nothing of the engine is touched after it.
void TestXModemPacketEvents::destructionWithEventsPosted() {
    QFETCH(bool, insideHandler);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("in.bin"));
    QObject watcher;
    int events = 0, eventsWhileDestroying = 0;
    bool destroying = false;
    // Connected through another object, so that the destruction does not take the connection.
    connect(&rig.engine(), &TVaXModem::OnPacketEvent, &watcher, [&] {
        ++events;
        eventsWhileDestroying += destroying;
        if (insideHandler && events == 2) {
            destroying = true;
            rig.destroyEngine();
        }
    });
    connect(&rig.engine(), &TVaXModem::OnError, &watcher, [&] { eventsWhileDestroying += destroying; });
    std::atomic<bool> stop{false};
    std::thread peer([&] { streamUntil(rig.peerFd(), stop); });
    rig.start(TVaTransferMode::tmDownload, file, TVaXProtocol::XModemG);
    const QDeadlineTimer bound(kHoldBoundMs);
    while (events == 0 && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QVERIFY(events > 0);
    if (!insideHandler) {
        // Block n + 2 is written after block n + 1 was posted: a post waits in the queue.
        const qint64 posted = qint64(rig.log().packets.last().first + 2) * 1024;
        while (QFileInfo(file).size() < posted && !bound.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QVERIFY(QFileInfo(file).size() >= posted);
        destroying = true;
        rig.destroyEngine();
    } else {
        while (!destroying && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QVERIFY(destroying);
    }
    QTest::qWait(100);
    stop = true;
    peer.join();
    QCOMPARE(eventsWhileDestroying, 0);
    QVERIFY(rig.log().exitCodes.isEmpty());
}

QTEST_GUILESS_MAIN(TestXModemPacketEvents)
#include "test_xmodem_packet_events.moc"
