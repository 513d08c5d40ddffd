// The port session without any window: what runs on the port (its one answer to "is anything
// running", counted per kind, tokens moved and dropped), and the wait ticks, which run only
// between a restart and a stop and never come early.

#include <QElapsedTimer>
#include <QTest>

#include "port_session.h"

using session::Activity;
using session::PortSession;
using session::Running;

Q_DECLARE_METATYPE(QList<Activity>)

namespace {
constexpr int kHangBoundMs = 10000; // only catches a hang
const QList<Activity> kAll{Activity::Upload, Activity::Load, Activity::Transfer};
} // namespace

class TestPortSession : public QObject {
    Q_OBJECT
private slots:
    void whatRuns_data();
    void whatRuns();
    void tokensMoveAndEnd();
    void ticksRunOnlyWhileAWaitRuns();
    void ticksNeverComeEarly();
};

void TestPortSession::whatRuns_data() {
    QTest::addColumn<QList<Activity>>("begun");
    QTest::addColumn<int>("dropped"); // how many of the first begun have ended
    QTest::addColumn<QList<Activity>>("running");
    QTest::newRow("nothing") << QList<Activity>{} << 0 << QList<Activity>{};
    QTest::newRow("an upload") << QList<Activity>{Activity::Upload} << 0 << QList<Activity>{Activity::Upload};
    QTest::newRow("a load") << QList<Activity>{Activity::Load} << 0 << QList<Activity>{Activity::Load};
    QTest::newRow("a transfer") << QList<Activity>{Activity::Transfer} << 0 << QList<Activity>{Activity::Transfer};
    QTest::newRow("an upload ended") << QList<Activity>{Activity::Upload} << 1 << QList<Activity>{};
    // A load's Send and its engine's transfer each hold one: the load runs until both end.
    QTest::newRow("a load's Send ended, its transfer not")
        << QList<Activity>{Activity::Load, Activity::Load} << 1 << QList<Activity>{Activity::Load};
    // An upload started from inside another's wait ends first; the outer one still runs.
    QTest::newRow("the inner of two uploads ended")
        << QList<Activity>{Activity::Upload, Activity::Upload} << 1 << QList<Activity>{Activity::Upload};
    QTest::newRow("a transfer during an upload, the upload ended")
        << QList<Activity>{Activity::Upload, Activity::Transfer} << 1 << QList<Activity>{Activity::Transfer};
    QTest::newRow("all three, all ended") << kAll << 3 << QList<Activity>{};
}

void TestPortSession::whatRuns() {
    QFETCH(QList<Activity>, begun);
    QFETCH(int, dropped);
    QFETCH(QList<Activity>, running);
    PortSession session;
    std::vector<Running> tokens;
    for (const Activity what : begun)
        tokens.push_back(session.begin(what));
    for (int i = 0; i < dropped; ++i)
        tokens[std::size_t(i)] = Running();
    for (const Activity what : kAll)
        QCOMPARE(session.running(what), running.contains(what));
    QCOMPARE(session.busy(), !running.isEmpty());
    tokens.clear();
    QVERIFY(!session.busy());
}

void TestPortSession::tokensMoveAndEnd() {
    PortSession session;
    Running held;
    {
        Running first = session.begin(Activity::Transfer);
        held = std::move(first); // the moved-from token ends nothing when it goes
    }
    QVERIFY(session.running(Activity::Transfer));
    // A token given another piece of work ends the one it held.
    held = session.begin(Activity::Load);
    QVERIFY(!session.running(Activity::Transfer));
    QVERIFY(session.running(Activity::Load));
    Running taken(std::move(held));
    held = Running();
    QVERIFY(session.running(Activity::Load));
    taken = Running();
    QVERIFY(!session.busy());
}

void TestPortSession::ticksRunOnlyWhileAWaitRuns() {
    PortSession session;
    QVERIFY(!session.ticking()); // an idle program has no timer waking it
    session.restartTicks();
    QVERIFY(session.ticking());
    QCOMPARE(session.ticks(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(session.ticks() >= 3, kHangBoundMs);
    session.stopTicks();
    QVERIFY(!session.ticking());
    const std::int32_t stoppedAt = session.ticks();
    QTest::qWait(50);
    QCOMPARE(session.ticks(), stoppedAt);
    // A restart counts from 0 again.
    session.restartTicks();
    QCOMPARE(session.ticks(), 0);
    session.stopTicks();
}

void TestPortSession::ticksNeverComeEarly() {
    // The waits count ticks of 10 ms and must last at least their time: however slow or
    // loaded the machine, the ticks counted never add up to more than the time gone.
    PortSession session;
    QElapsedTimer clock;
    clock.start(); // before the ticks, so it never counts less time than they do
    session.restartTicks();
    QTRY_VERIFY_WITH_TIMEOUT(session.ticks() >= 10, kHangBoundMs);
    QVERIFY2(clock.elapsed() >= 10 * session.ticks(),
             qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(session.ticks()).arg(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestPortSession)
#include "test_port_session.moc"
