// The XModem dialog: its escapes, the open and close strings on activation, a transfer to
// lrzsz with the log it leaves, the engine parked again, its failures, and what its Browse
// (and the loader's, beside it) asks of the file dialog; with YMODEM chosen, the controls that
// follow the choice, what Browse puts in the field, a field that starts nothing, and a running
// batch as the rest of the program sees it.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "xmodem_component.h"
#include "xmodem_dialog.h"
#include "ymodem_component.h"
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
// Runs the dialog inside the real windows with a pseudo-terminal as the serial line: in most
// transfer tests the test itself plays the board byte by byte, and one sends to a real receiver
// program. A test first opens the main window's port. A running transfer borrows that port, and at
// its end the engine goes back to the dialog's own VaComm2. Transfers go on only while events are
// processed, so the tests wait in calls that run the event loop and then judge the outcome by the
// dialog's log. Browse tests need no port: their scripted dialogs hold the answers and record the
// requests.
bool openMainPort(Windows &w, const QString &device) {
    w.term().VaComm1->SetPortName(device);
    w.term().VaComm1->Open();
    return w.term().VaComm1->Active();
}

QStringList logLines(TfrmXModem &dialog) {
    // Empty parts are dropped, so an empty log gives an empty list and a closing line break adds
    // no entry.
    return dialog.Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void chooseProtocol(TfrmXModem &dialog, const QString &item) {
    const int index = dialog.cboXModemProtocol->findText(item);
    dialog.cboXModemProtocol->setCurrentIndex(index);
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // signal is sent by hand to stand for that choice.
    emit dialog.cboXModemProtocol->activated(index);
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
    void protocolChoice_data();
    void protocolChoice();
    void batchBrowse_data();
    void batchBrowse();
    void batchFieldStartsNothing_data();
    void batchFieldStartsNothing();
    void runningTransferSeen_data();
    void runningTransferSeen();
};

void TestXModemDialog::specialChars_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expanded");
    QTest::newRow("plain") << QByteArray("ATZ") << QByteArray("ATZ");
    QTest::newRow("CR at the end") << QByteArray("ATZ#13") << QByteArray("ATZ\r");
    // The blank that ends the digits is not used up: the result is CR, blank, LF.
    QTest::newRow("blank ends the digits and is kept") << QByteArray("#13 #10") << QByteArray("\r \n");
    // Only a blank ends the number, so the second # is counted as a digit too. The expected byte
    // fits value * 10 + (character - 48): 1, 13, 130 - 13 = 117, 1171, 11710, and the low 8 bits
    // of 11710 are 190, or 0xBE.
    QTest::newRow("digits run to the next blank") << QByteArray("#13#10") << QByteArray("\xBE");
    // 321 - 256 = 65, the code of "A".
    QTest::newRow("low 8 bits") << QByteArray("#321") << QByteArray("A");
    // With no digits after it, the # acts as code 0, and code 0 ends the text as the next rows
    // show.
    QTest::newRow("a lone # ends the text") << QByteArray("#") << QByteArray();
    QTest::newRow("code 0 ends the text") << QByteArray("ab#0 cd") << QByteArray("ab");
    QTest::newRow("256 is code 0") << QByteArray("x#256") << QByteArray("x");
    // The result holds at most 100 bytes and the rest is dropped without an error.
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
    // Both strings are set before the dialog is activated, because activation is what sends the
    // first one.
    dialog.chkOnOpen->setChecked(true);
    dialog.txtStringOnOpen->setText("hello#13");
    dialog.chkOnClose->setChecked(true);
    dialog.txtStringOnClose->setText("bye#13");
    dialog.txtXModemFileName->setText("kept.bin");

    // Opens the dialog the way the menu does. Once it is active, the board gets five letters and
    // the expanded #13, six bytes in all.
    emit w.term().Sendx->triggered();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(board.read(6), QByteArray("hello\r"));
    QCOMPARE(dialog.Label2->text(), QStringLiteral("0"));

    // Moving to the main window deactivates the dialog, and that alone sends the close string; the
    // dialog is not closed here.
    w.term().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.term()));
    QCOMPARE(board.read(4), QByteArray("bye\r"));
    const QByteArray saved = testsupport::readFile(w.settingsFile());
    // The same deactivation saves the section. The strings are stored as typed, with #13 and not a
    // real CR, so they stay on one line each and expand again next time.
    QVERIFY(saved.contains("[XModem]\nFileName=kept.bin\nTextOnOpen=hello#13\nTextOnClose=bye#13\n"
                           "ChkOnOpen=1\nChkOnClose=1\nChkOnComplete=0\n"));
}

void TestXModemDialog::sendToLrzsz() {
    QTemporaryDir dir;
    // 3004 bytes are no multiple of the block size: with blocks of 128 that is 23 full ones and 60
    // bytes more, so the last block carries 68 bytes of fill for the checks at the end to find.
    const QByteArray data = QByteArray(3000, 'x') + QByteArray("tail");
    QVERIFY(testsupport::writeFile(dir.filePath("image.bin"), data));
    const QString link = dir.filePath("line");
    xmtest::SocatPeer rx(dir.path(), link, QStringLiteral("rx -c -b received.bin"));
    // The main port opens this link, so it has to exist first.
    QVERIFY(rx.waitForDevice());

    Windows w;
    QVERIFY(openMainPort(w, link));
    TfrmXModem &dialog = w.xmodem();
    // With this option on, the dialog must hide itself when the transfer ends, which is checked
    // below.
    dialog.chkOnComplete->setChecked(true);
    dialog.txtXModemFileName->setText(dir.filePath("image.bin"));
    dialog.show();
    QTest::mouseClick(dialog.cmdXModemSend, Qt::LeftButton);
    // While the transfer runs, the engine works on the main window's port.
    QCOMPARE(dialog.VaXModem1->Comm(), w.term().VaComm1);
    QTest::mouseClick(dialog.cmdXModemSend, Qt::LeftButton); // a second start is refused in the log
    QCOMPARE(w.dialogs.errors, QStringList());

    // The wait runs the event loop, which the transfer needs, and gives up after 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.VaXModem1->TransferRunning(), 30000);
    QCOMPARE(logLines(dialog), (QStringList{"Transfer started.", "Transfer already in progress...", "Transfer ended.",
                                            "Exitcode: 0"}));
    QCOMPARE(dialog.VaXModem1->Comm(), dialog.VaComm2);
    QVERIFY(!dialog.isVisible()); // closed on transfer complete
    // The count shown is the file's size, without the fill of the last block.
    QCOMPARE(dialog.Label6->text().toInt(), int(data.size()));
    // The receiver has to finish before its file is read, or the end of the data could still be
    // missing.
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
    // The file is opened only after the start has been logged, so the failure appears as the
    // transfer's exit code and not as a refused start.
    QCOMPARE(logLines(dialog), (QStringList{"Transfer started.", "Transfer ended.", "Exitcode: -12"}));
    // Two CAN bytes tell the other side that the transfer is off, even though no block was sent.
    QCOMPARE(board.read(2), QByteArray("\x18\x18"));
}

// A handler of the transfer's end that shows a real message box (its own modal loop) while
// the dialog's handler runs too: the box is answered, the log is written, and the next
// transfer starts and ends.
void TestXModemDialog::messageBoxInTheEndHandler() {
    PtyPair board;
    // Declared before the windows, which hold a pointer to its dialogs, so it outlives them.
    windowtest::AnsweredMessageBoxes boxes;
    Windows w({}, {}, &boxes.dialogs);
    QVERIFY(openMainPort(w, board.devicePath()));
    TfrmXModem &dialog = w.xmodem();
    QTemporaryDir dir;
    dialog.txtXModemFileName->setText(dir.filePath(QStringLiteral("in.bin")));
    // A second handler on the same signal, beside the dialog's own. Its message box keeps an event
    // loop running inside the signal.
    connect(dialog.VaXModem1, &TVaXModem::OnTransferEnd, &dialog,
            [&](QObject *, int code) { boxes.dialogs.showError(&dialog, QStringLiteral("Ended with %1").arg(code)); });
    // The engine's hand-overs need the event loop while the board waits for a byte.
    const auto answer = [&] {
        QByteArray got;
        // The wait processes events between short reads. After 30 seconds without a byte the
        // answer is empty, so the comparison fails instead of hanging.
        if (!QTest::qWaitFor([&] { return !(got = board.read(1, 1)).isEmpty(); }, 30000))
            return QByteArray();
        return got;
    };
    // The second round proves that the engine was really released after the first box: a transfer
    // still counted as running would refuse the new start.
    for (int round = 1; round <= 2; ++round) {
        dialog.cmdXModemRecieveClick();
        // 0x15 is NAK, with which an XMODEM receiver asks the sender to begin.
        QCOMPARE(answer(), QByteArray("\x15"));
        // EOT without any block before it makes a transfer of no data. The first EOT is answered
        // by NAK and only the repeated one by ACK (0x06), which guards against a stray byte that
        // looks like an end.
        QVERIFY(board.write("\x04"));
        QCOMPARE(answer(), QByteArray("\x15")); // the end, asked for again
        QVERIFY(board.write("\x04"));
        QCOMPARE(answer(), QByteArray("\x06"));
        QTRY_COMPARE(boxes.texts.size(), round);
        // The box can appear while the engine is still winding up, so the round waits for both
        // before the next start.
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
    // The scripted dialog hands out this name, so no real file dialog opens and the name need not
    // exist.
    w.dialogs.fileAnswers << "/data/picked.file";
    QPushButton *browse = loader ? w.loader().cmdBrowse : w.xmodem().btnXModemBrowes;
    QLineEdit *name = loader ? w.loader().txtXModemFileName : w.xmodem().txtXModemFileName;
    QTest::mouseClick(browse, Qt::LeftButton);
    // The whole list is compared: one click makes exactly one request, with this extension and
    // this demand on the file.
    QCOMPARE(w.dialogs.fileRequests, (QList<window::FileRequest>{{defaultExtension, mustExist}}));
    QCOMPARE(w.dialogs.filterIndexes, QList<int>{2});
    QCOMPARE(name->text(), QStringLiteral("/data/picked.file"));
}

void TestXModemDialog::protocolChoice_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("batch");
    QTest::newRow("XMODEM") << "XMODEM" << false;
    QTest::newRow("XMODEM-G") << "XMODEM-G" << false;
    QTest::newRow("YMODEM") << "YMODEM" << true;
    QTest::newRow("YMODEM-G") << "YMODEM-G" << true;
}

void TestXModemDialog::protocolChoice() {
    QFETCH(QString, item);
    QFETCH(bool, batch);
    Windows w;
    TfrmXModem &dialog = w.xmodem();
    QCOMPARE(dialog.cboXModemProtocol->count(), 5);
    // The dialog starts on an item that is no batch, so overwriting is not offered yet.
    QVERIFY(!dialog.chkOverwrite->isEnabled());
    chooseProtocol(dialog, item);
    QCOMPARE(dialog.chkOverwrite->isEnabled(), batch);
    // For a batch, Browse opens a menu, because files to send and a folder to receive into need
    // different dialogs. For a single file the button has no menu and browses at once.
    QCOMPARE(dialog.btnXModemBrowes->menu(), batch ? dialog.mnuBrowse : nullptr);
    // The "-G" at the end of the item tells the streaming variant, and only the engine of the
    // chosen family is asked for its protocol.
    const bool streaming = item.endsWith("-G");
    if (batch)
        QCOMPARE(dialog.VaYModem1->Protocol(), streaming ? TVaYProtocol::YModemG : TVaYProtocol::YModem);
    else
        QCOMPARE(dialog.VaXModem1->Protocol(), streaming ? TVaXProtocol::XModemG : TVaXProtocol::XModem);
    // Going back must undo the batch controls, or the menu would stay on a button that now picks
    // one file.
    chooseProtocol(dialog, "XMODEM-1K"); // and back
    QVERIFY(!dialog.chkOverwrite->isEnabled());
    QCOMPARE(dialog.btnXModemBrowes->menu(), nullptr);
}

void TestXModemDialog::batchBrowse_data() {
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QStringList>("answer"); // none: cancelled
    QTest::addColumn<QString>("field");
    // A name with a blank is put in quotes so that the field can be split into the same names
    // again.
    QTest::newRow("files") << false << QStringList{"/data/a.bin", "/data/my b.bin"} << "/data/a.bin \"/data/my b.bin\"";
    // An empty answer stands for a cancelled dialog, which must leave the field as it was.
    QTest::newRow("files cancelled") << false << QStringList() << "kept";
    QTest::newRow("a folder") << true << QStringList{"/data/in coming"} << "\"/data/in coming\"";
    QTest::newRow("a folder cancelled") << true << QStringList() << "kept";
}

void TestXModemDialog::batchBrowse() {
    QFETCH(bool, folder);
    QFETCH(QStringList, answer);
    QFETCH(QString, field);
    Windows w;
    TfrmXModem &dialog = w.xmodem();
    dialog.txtXModemFileName->setText("kept");
    chooseProtocol(dialog, "YMODEM");
    // One folder dialog gives one name, but one files dialog gives a list of them, so that list is
    // added as a single answer. For a cancelled files dialog nothing is added at all.
    if (folder)
        w.dialogs.folderAnswers = answer;
    else if (!answer.isEmpty())
        w.dialogs.filesAnswers.append(answer);
    (folder ? dialog.actBrowseFolder : dialog.actBrowseFiles)->trigger();
    // Shows that the action opened its own kind of dialog and not the other; only the files dialog
    // has a filter.
    QCOMPARE(w.dialogs.folderRequests, folder ? 1 : 0);
    QCOMPARE(w.dialogs.filterIndexes, folder ? QList<int>() : QList<int>{2});
    QCOMPARE(dialog.txtXModemFileName->text(), field);
    QCOMPARE(w.dialogs.errors, QStringList());
}

void TestXModemDialog::batchFieldStartsNothing_data() {
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("line");
    // Positions count from 1: five characters of a.bin, a blank, then the quote at 7.
    QTest::newRow("a quote not closed") << true << "a.bin \"b.bin" << "File names: the quote at position 7 is not closed";
    QTest::newRow("no file") << true << "" << "No file to send: Browse for the files of the batch";
    QTest::newRow("into no folder") << false << "/no/such/folder"
                                    << "/no/such/folder is not a folder: Browse for the folder to receive into";
}

void TestXModemDialog::batchFieldStartsNothing() {
    QFETCH(bool, send);
    QFETCH(QString, field);
    QFETCH(QString, line);
    PtyPair board;
    Windows w;
    QVERIFY(openMainPort(w, board.devicePath()));
    TfrmXModem &dialog = w.xmodem();
    chooseProtocol(dialog, "YMODEM-G");
    dialog.txtXModemFileName->setText(field);
    QTest::mouseClick(send ? dialog.cmdXModemSend : dialog.cmdXModemRecieve, Qt::LeftButton);
    // The reason is the only line in the log; "Transfer started." is absent because the field is
    // checked before anything starts.
    QCOMPARE(logLines(dialog), QStringList{line});
    QVERIFY(!dialog.transferRunning());
    // A refused start must leave the engine parked, with the port still the terminal's.
    QCOMPARE(dialog.VaYModem1->Comm(), dialog.VaComm2);
    w.term().writeToCom("|"); // the port still the terminal's, and nothing went out before
    // The first byte to arrive must be this mark; a request or cancel byte sent earlier would be
    // read in its place.
    QCOMPARE(board.read(1), QByteArray("|"));
}

void TestXModemDialog::runningTransferSeen_data() {
    QTest::addColumn<QString>("item");
    QTest::newRow("XMODEM") << "XMODEM";
    QTest::newRow("YMODEM") << "YMODEM";
}

// A receive waits for its sender: meanwhile the dialog tells the program a transfer runs, a
// second start is refused in the log, and an abort ends it.
void TestXModemDialog::runningTransferSeen() {
    QFETCH(QString, item);
    PtyPair board;
    Windows w;
    QVERIFY(openMainPort(w, board.devicePath()));
    TfrmXModem &dialog = w.xmodem();
    QTemporaryDir dir;
    chooseProtocol(dialog, item);
    // A batch is received into a folder that must exist, while XMODEM needs the name of a file it
    // will create.
    dialog.txtXModemFileName->setText(item == "YMODEM" ? dir.path() : dir.filePath("in.bin"));
    QVERIFY(!dialog.transferRunning());
    dialog.cmdXModemRecieveClick();
    // The transfer counts as running as soon as the call returns, before any event has been
    // processed.
    QVERIFY(dialog.transferRunning());
    // The engine's hand-overs need the event loop while the board waits for its request.
    QByteArray request;
    QVERIFY(QTest::qWaitFor([&] { return !(request = board.read(1, 1)).isEmpty(); }, 30000));
    // The YMODEM receiver asks with "C" for blocks with a CRC, the XMODEM one with NAK for the
    // plain checksum.
    QCOMPARE(request, QByteArray(item == "YMODEM" ? "C" : "\x15"));
    // A send is refused although a receive is running: one transfer at a time, whatever its
    // direction. The abort must then end the receive and not the refused start.
    dialog.cmdXModemSendClick();
    dialog.cmdXModemAbortClick();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.transferRunning(), 30000);
    // Both engines report an abort with the same code, so one expected log serves both rows.
    QCOMPARE(logLines(dialog), (QStringList{"Transfer started.", "Transfer already in progress...", "Transfer ended.",
                                            QStringLiteral("Exitcode: %1").arg(xmodem::Aborted)}));
}

QTEST_MAIN(TestXModemDialog)
#include "test_xmodem_dialog.moc"
