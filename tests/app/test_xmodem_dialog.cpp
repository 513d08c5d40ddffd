// The XModem dialog: its escapes, the open and close strings on activation, a transfer to
// lrzsz with the log it leaves, the engine parked again, its failures, and what its Browse
// (and the loader's, beside it) asks of the file dialog.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "xmodem_component.h"
#include "xmodem_dialog.h"
#include "loader_dialog.h"
#include "expand_special_chars.h"
#include "nerva_com.h"
#include "pty_pair.h"
#include "socat_peer.h"
#include "test_files.h"
#include "va_comm.h"
#include "answered_message_boxes.h"
#include "window_fixture.h"

using testsupport::PtyPair;
using windowtest::Windows;

namespace {
bool openMainPort(Windows &w, const QString &device) {
    w.term().VaComm1->SetPortName(device);
    w.term().VaComm1->Open();
    return w.term().VaComm1->Active();
}

QStringList logLines(TfrmXModem &dialog) {
    return dialog.Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

class TestXModemDialog : public QObject {
    Q_OBJECT
private slots:
    void specialChars_data();
    void specialChars();
    void openAndCloseStrings();
    void sendToLrzsz();
    void fileThatCannotBeOpened();
    void messageBoxInTheEndHandler();
    void browseRequests_data();
    void browseRequests();
};

void TestXModemDialog::specialChars_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expanded");
    QTest::newRow("plain") << QByteArray("ATZ") << QByteArray("ATZ");
    QTest::newRow("CR at the end") << QByteArray("ATZ#13") << QByteArray("ATZ\r");
    QTest::newRow("blank ends the digits and is kept") << QByteArray("#13 #10") << QByteArray("\r \n");
    QTest::newRow("digits run to the next blank") << QByteArray("#13#10") << QByteArray("\xBE");
    QTest::newRow("low 8 bits") << QByteArray("#321") << QByteArray("A");
    QTest::newRow("a lone # ends the text") << QByteArray("#") << QByteArray();
    QTest::newRow("code 0 ends the text") << QByteArray("ab#0 cd") << QByteArray("ab");
    QTest::newRow("256 is code 0") << QByteArray("x#256") << QByteArray("x");
    QTest::newRow("cut at 100") << QByteArray(150, 'z') << QByteArray(100, 'z');
}

void TestXModemDialog::specialChars() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expanded);
    QCOMPARE(expandSpecialChars(text), expanded);
}

void TestXModemDialog::openAndCloseStrings() {
    PtyPair board;
    Windows w;
    QVERIFY(w.showAndActivate());
    QVERIFY(openMainPort(w, board.devicePath()));
    TfrmXModem &dialog = w.xmodem();
    dialog.chkOnOpen->setChecked(true);
    dialog.txtStringOnOpen->setText("hello#13");
    dialog.chkOnClose->setChecked(true);
    dialog.txtStringOnClose->setText("bye#13");
    dialog.txtXModemFileName->setText("kept.bin");

    emit w.term().Sendx->triggered();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(board.read(6), QByteArray("hello\r"));
    QCOMPARE(dialog.Label2->text(), QStringLiteral("0"));

    w.term().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.term()));
    QCOMPARE(board.read(4), QByteArray("bye\r"));
    const QByteArray saved = testsupport::readFile(w.settingsFile());
    QVERIFY(saved.contains("[XModem]\nFileName=kept.bin\nTextOnOpen=hello#13\nTextOnClose=bye#13\n"
                           "ChkOnOpen=1\nChkOnClose=1\nChkOnComplete=0\n"));
}

void TestXModemDialog::sendToLrzsz() {
    QTemporaryDir dir;
    const QByteArray data = QByteArray(3000, 'x') + QByteArray("tail");
    QVERIFY(testsupport::writeFile(dir.filePath("image.bin"), data));
    const QString link = dir.filePath("line");
    xmtest::SocatPeer rx(dir.path(), link, QStringLiteral("rx -c -b received.bin"));
    QVERIFY(rx.waitForDevice());

    Windows w;
    QVERIFY(openMainPort(w, link));
    TfrmXModem &dialog = w.xmodem();
    dialog.chkOnComplete->setChecked(true);
    dialog.txtXModemFileName->setText(dir.filePath("image.bin"));
    dialog.show();
    QTest::mouseClick(dialog.cmdXModemSend, Qt::LeftButton);
    QCOMPARE(dialog.VaXModem1->Comm(), w.term().VaComm1);
    QTest::mouseClick(dialog.cmdXModemSend, Qt::LeftButton); // a second start is refused in the log
    QCOMPARE(w.dialogs.errors, QStringList());

    QTRY_VERIFY_WITH_TIMEOUT(!dialog.VaXModem1->TransferRunning(), 30000);
    QCOMPARE(logLines(dialog), (QStringList{"Transfer started.", "Transfer already in progress...", "Transfer ended.",
                                            "Exitcode: 0"}));
    QCOMPARE(dialog.VaXModem1->Comm(), dialog.VaComm2);
    QVERIFY(!dialog.isVisible()); // closed on transfer complete
    QCOMPARE(dialog.Label6->text().toInt(), int(data.size()));
    QVERIFY(rx.waitForSuccess());
    const QByteArray received = testsupport::readFile(dir.filePath("received.bin"));
    QCOMPARE(received.left(data.size()), data);
    QCOMPARE(received.mid(data.size()), QByteArray(received.size() - data.size(), '\0')); // the last block's fill
}

void TestXModemDialog::fileThatCannotBeOpened() {
    PtyPair board;
    Windows w;
    QVERIFY(openMainPort(w, board.devicePath()));
    TfrmXModem &dialog = w.xmodem();
    dialog.txtXModemFileName->setText("/no/such/file.bin");
    dialog.cmdXModemSendClick();
    QTRY_VERIFY(!dialog.VaXModem1->TransferRunning());
    QCOMPARE(logLines(dialog), (QStringList{"Transfer started.", "Transfer ended.", "Exitcode: -12"}));
    QCOMPARE(board.read(2), QByteArray("\x18\x18"));
}

// A handler of the transfer's end that shows a real message box (its own modal loop) while
// the dialog's handler runs too: the box is answered, the log is written, and the next
// transfer starts and ends.
void TestXModemDialog::messageBoxInTheEndHandler() {
    PtyPair board;
    windowtest::AnsweredMessageBoxes boxes;
    Windows w({}, {}, &boxes.dialogs);
    QVERIFY(openMainPort(w, board.devicePath()));
    TfrmXModem &dialog = w.xmodem();
    QTemporaryDir dir;
    dialog.txtXModemFileName->setText(dir.filePath(QStringLiteral("in.bin")));
    connect(dialog.VaXModem1, &TVaXModem::OnTransferEnd, &dialog,
            [&](QObject *, int code) { boxes.dialogs.showError(&dialog, QStringLiteral("Ended with %1").arg(code)); });
    // The engine's hand-overs need the event loop while the board waits for a byte.
    const auto answer = [&] {
        QByteArray got;
        if (!QTest::qWaitFor([&] { return !(got = board.read(1, 1)).isEmpty(); }, 30000))
            return QByteArray();
        return got;
    };
    for (int round = 1; round <= 2; ++round) {
        dialog.cmdXModemRecieveClick();
        QCOMPARE(answer(), QByteArray("\x15"));
        QVERIFY(board.write("\x04"));
        QCOMPARE(answer(), QByteArray("\x15")); // the end, asked for again
        QVERIFY(board.write("\x04"));
        QCOMPARE(answer(), QByteArray("\x06"));
        QTRY_COMPARE(boxes.texts.size(), round);
        QTRY_VERIFY(!dialog.VaXModem1->TransferRunning());
    }
    QCOMPARE(boxes.texts, (QStringList{"Ended with 0", "Ended with 0"}));
    QCOMPARE(logLines(dialog).count(QStringLiteral("Exitcode: 0")), 2);
}

void TestXModemDialog::browseRequests_data() {
    // A receive creates its file, so the XModem dialog's name need not exist; the loader
    // converts a HEX file that must.
    QTest::addColumn<bool>("loader");
    QTest::addColumn<QString>("defaultExtension");
    QTest::addColumn<bool>("mustExist");
    QTest::newRow("XModem dialog") << false << "bin" << false;
    QTest::newRow("loader") << true << "hex" << true;
}

void TestXModemDialog::browseRequests() {
    QFETCH(bool, loader);
    QFETCH(QString, defaultExtension);
    QFETCH(bool, mustExist);
    Windows w;
    w.dialogs.fileAnswers << "/data/picked.file";
    QPushButton *browse = loader ? w.loader().cmdBrowse : w.xmodem().btnXModemBrowes;
    QLineEdit *name = loader ? w.loader().txtXModemFileName : w.xmodem().txtXModemFileName;
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(w.dialogs.fileRequests, (QList<window::FileRequest>{{defaultExtension, mustExist}}));
    QCOMPARE(w.dialogs.filterIndexes, QList<int>{2});
    QCOMPARE(name->text(), QStringLiteral("/data/picked.file"));
}

QTEST_MAIN(TestXModemDialog)
#include "test_xmodem_dialog.moc"
