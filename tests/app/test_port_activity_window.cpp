// What runs on the main window's port, as its session tells the reconnect and the dialogs:
// a text upload from its start until it has ended, an XModem transfer of the XModem dialog
// from its start until its engine has ended (a transfer that fails at once included), against
// a scripted board on a pseudo-terminal and lrzsz's rx.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "nerva_com.h"
#include "pty_pair.h"
#include "socat_peer.h"
#include "test_files.h"
#include "text_transfer_dialog.h"
#include "va_comm.h"
#include "window_fixture.h"
#include "xmodem_component.h"
#include "xmodem_dialog.h"

using session::Activity;
using testsupport::PtyPair;
using windowtest::Windows;

namespace {
constexpr int kHangBoundMs = 30000; // only catches a transfer that never ends

bool openMainPort(Windows &w, const QString &device) {
    w.term().VaComm1->SetPortName(device);
    w.term().VaComm1->Open();
    return w.term().VaComm1->Active();
}
} // namespace

class TestPortActivityWindow : public QObject {
    Q_OBJECT
private slots:
    void textUploadRunsUntilItEnds();
    void transferRunsUntilItsEnd_data();
    void transferRunsUntilItsEnd();
};

void TestPortActivityWindow::textUploadRunsUntilItEnds() {
    // The board never sends the prompt: the upload waits until Cancel.
    QTemporaryDir dir;
    const QString file = dir.filePath("prog.bas");
    QVERIFY(testsupport::writeFile(file, "10 PRINT 1\n20 GOTO 10\n"));
    PtyPair board;
    Windows w;
    QVERIFY(openMainPort(w, board.devicePath()));
    w.term().staBar1Panel0->setText(file);
    const session::PortSession &session = w.term().session();
    QVERIFY(!session.busy());
    bool seenRunning = false;
    QTimer::singleShot(300, w.term().btnCancel, [&] {
        seenRunning = session.running(Activity::Upload) && session.busy() && !session.running(Activity::Load) &&
                      !session.running(Activity::Transfer) && session.ticking();
        w.term().btnCancel->click();
    });
    w.term().SendTextFile();
    QVERIFY(seenRunning);
    QVERIFY(!session.busy());
    QVERIFY(!session.ticking()); // no timer runs once nothing waits
    QCOMPARE(board.read(11, 1000), QByteArray("10 PRINT 1\r")); // and nothing after it
    QCOMPARE(board.read(1, 300), QByteArray());
}

void TestPortActivityWindow::transferRunsUntilItsEnd_data() {
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("sent to rx") << true << int(xmodem::Success);
    QTest::newRow("file that cannot be opened") << false << int(xmodem::CannotOpenFile);
}

void TestPortActivityWindow::transferRunsUntilItsEnd() {
    QFETCH(bool, fileThere);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    if (fileThere)
        QVERIFY(testsupport::writeFile(dir.filePath("image.bin"), QByteArray(3000, 'x')));
    const QString link = dir.filePath("line");
    xmtest::SocatPeer rx(dir.path(), link, QStringLiteral("rx -c -b received.bin"));
    QVERIFY(rx.waitForDevice());
    Windows w;
    QVERIFY(openMainPort(w, link));
    TfrmXModem &dialog = w.xmodem();
    dialog.txtXModemFileName->setText(dir.filePath("image.bin"));
    const session::PortSession &session = w.term().session();

    dialog.cmdXModemSendClick();
    QVERIFY(session.running(Activity::Transfer));
    QVERIFY(session.busy() && !session.running(Activity::Upload) && !session.running(Activity::Load));
    // Until the end handler has run, however soon the engine's worker is done.
    QTRY_VERIFY_WITH_TIMEOUT(!session.busy(), kHangBoundMs);
    QVERIFY(!dialog.VaXModem1->TransferRunning());
    const QString lastLine = dialog.Memo1->toPlainText().split(QLatin1Char('\n')).last();
    QCOMPARE(lastLine, QStringLiteral("Exitcode: %1").arg(exitCode));
    QCOMPARE(dialog.VaXModem1->Comm(), dialog.VaComm2);
}

QTEST_MAIN(TestPortActivityWindow)
#include "test_port_activity_window.moc"
