// The text upload through a host whose state is a port session, on a real port to the
// virtual board, with no window: the session takes what the board sends as the main window
// does (its RxHistory), the upload paces the lines by the board's prompt in it, and Cancel
// given to the session ends the upload; the ticks run only while the upload waits.

#include <QTest>
#include <QTimer>

#include "message_wait.h"
#include "port_session.h"
#include "session_upload_host.h"
#include "text_pacing.h"
#include "va_comm.h"
#include "virtual_board.h"

using testsupport::VirtualBoard;

namespace {
constexpr int kPrompt = 6;         // the virtual board's default prompt
constexpr int kHangBoundMs = 20000; // only catches a wait that never ends

// The port's side of an upload host; the rest is the session's.
class BoardUploadHost : public upload::SessionUploadHost {
public:
    BoardUploadHost(session::PortSession &session, TVaComm &port) : SessionUploadHost(session), port_(port) {}
    void writeToPort(const QByteArray &bytes) override { port_.WriteText(bytes); }
    bool ctsOn() override { return port_.CtsOn(); }
    void waitForMessages() override { window::waitForMessages(); }
    void processPendingMessages() override { window::processPendingMessages(); }
    bool closing() const override { return false; }
    bool portLost() const override { return port_.DeviceLost(); }
    void showReceived(const QByteArray &text) override { shown += text; }
    void setProgress(qint64 value) override { progress = value; }
    void promptOverdue(int) override { ++overdue; }

    QByteArray shown;
    qint64 progress = -1;
    int overdue = 0;

private:
    TVaComm &port_;
};
} // namespace

class TestSessionUpload : public QObject {
    Q_OBJECT
private slots:
    void pacedByThePromptInTheSession_data();
    void pacedByThePromptInTheSession();
};

void TestSessionUpload::pacedByThePromptInTheSession_data() {
    QTest::addColumn<int>("promptDelayMs");
    QTest::addColumn<int>("cancelAfterMs"); // -1: no Cancel
    QTest::addColumn<QByteArrayList>("boardGot");
    const QByteArrayList all{"loadh", "10 PRINT 1", "20 GOTO 10", "RUN"};
    QTest::newRow("every line answered") << 5 << -1 << all;
    // The board answers a line only after 3 s: Cancel during the first line's wait.
    QTest::newRow("Cancel while the first line waits") << 3000 << 500 << QByteArrayList{"loadh", "10 PRINT 1"};
}

void TestSessionUpload::pacedByThePromptInTheSession() {
    QFETCH(int, promptDelayMs);
    QFETCH(int, cancelAfterMs);
    QFETCH(QByteArrayList, boardGot);
    VirtualBoard board({"--prompt-delay", QString::number(promptDelayMs), "--load-pause", "500"});
    QVERIFY(board.isRunning());
    session::PortSession session;
    TVaComm port;
    QObject::connect(&port, &TVaComm::OnRxChar, [&] { session.RxHistory += port.ReadText(); });
    port.SetPortName(board.devicePath());
    port.Open();
    QVERIFY(port.Active());

    BoardUploadHost host(session, port);
    upload::TextPacing pacing;
    pacing.promptChar = kPrompt;
    pacing.command = {"loadh", 100};
    // A prompt the session never saw would hold the upload: it is cancelled at the bound.
    QTimer::singleShot(cancelAfterMs >= 0 ? cancelAfterMs : kHangBoundMs, &session, [&] { session.requestCancel(); });
    const upload::UploadEnd end = upload::sendTextLines(host, pacing, {"10 PRINT 1", "20 GOTO 10", "RUN"});

    QCOMPARE(end, cancelAfterMs >= 0 ? upload::UploadEnd::Interrupted : upload::UploadEnd::Done);
    QVERIFY(!session.ticking());
    QVERIFY(!session.textUploadActive());
    QVERIFY(board.waitForLog("line \"" + boardGot.last() + "\""));
    if (cancelAfterMs < 0) {
        // Each line went only after the board's prompt for the one before it.
        QCOMPARE(host.progress, 2);
        QVERIFY2(board.waitForLog("load loadh ended: 3 lines"), board.log().constData());
        QVERIFY(host.shown.contains("20 GOTO 10"));
    } else {
        QTest::qWait(300); // anything else sent would have reached the board by now
        QCOMPARE(host.progress, 0);
    }
    QCOMPARE(board.receivedLines(), boardGot);
    QCOMPARE(host.overdue, 0);
}

QTEST_GUILESS_MAIN(TestSessionUpload)
#include "test_session_upload.moc"
