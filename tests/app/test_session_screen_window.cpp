// The session log's side on the screen, through the main window with a pseudo-terminal peer:
// the hex view in the designed display and the ANSI terminal, the screen's stamps, and Send
// Bytes as the peer and the screen see them.

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "ansi_screen.h"
#include "nerva_com.h"
#include "pty_pair.h"
#include "send_bytes_dialog.h"
#include "terminal_view.h"
#include "window_fixture.h"

using testsupport::PtyPair;
using windowtest::Windows;

namespace {
constexpr int kLongWait = 60000;
} // namespace

// Both display modes are driven through the same menu items and read back through terminalText().
// The peer's bytes arrive through the event loop, so screen checks after a write wait with QTRY.
// The waits between writes also fix where a row or line is split, which is what several checks
// depend on.
class TestSessionScreenWindow : public QObject {
    Q_OBJECT
private slots:
    void hexView_data();
    void hexView();
    void stampsOnTheScreen_data();
    void stampsOnTheScreen();
    void sendBytes();
};

void TestSessionScreenWindow::hexView_data() {
    QTest::addColumn<bool>("ansi");
    // Decides whether a hex row fits. A full row takes 78 columns, or 93 with a stamp of 15 in
    // front, so a screen of 100 holds either.
    QTest::addColumn<int>("width"); // of the window
    QTest::newRow("designed display") << false << 600;
    QTest::newRow("ANSI terminal") << true << 1200;
    QTest::newRow("ANSI terminal, rows wrapped") << true << 400;
}

void TestSessionScreenWindow::hexView() {
    QFETCH(bool, ansi);
    QFETCH(int, width);
    PtyPair pty;
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    t.resize(width, 500);
    if (ansi)
        t.mnuAnsi->trigger();
    // Rows wider than the screen wrap: they are checked by their offsets alone.
    const bool wrapped = ansi && AnsiScreen::screenSize(*t.mmoTerm).width() < 100;
    // Makes sure that the window sizes really gave the intended case; otherwise a row could pass
    // with the weaker checks.
    QCOMPARE(wrapped, width < 600);
    QVERIFY(w.connectTo(pty.devicePath()));
    t.Clearscreen1->trigger();
    QVERIFY(pty.write("text\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().contains("text"), kLongWait);
    t.mnuHex->trigger();
    QVERIFY(t.mnuHex->isChecked());
    // The length is given because the text holds a NUL, at which a plain literal would end.
    QVERIFY(pty.write(QByteArray("Hello\r\n\x00\x01", 9)));
    const QByteArray unfinished = "00000000  48 65 6c 6c 6f 0d 0a 00  01";
    QTRY_VERIFY2_WITH_TIMEOUT(t.terminalText().contains(unfinished), t.terminalText().constData(), kLongWait);
    // The seven missing bytes are filled with three blanks each, and two more precede the text
    // column: 23 blanks. CR, LF, 00 and 01 show as dots.
    QVERIFY(wrapped || t.terminalText().contains(unfinished + "                       |Hello....|"));
    // Seven bytes fill the row begun with nine, and the other three start the row at offset
    // 00000010.
    QVERIFY(pty.write("ABCDEFG" "xyz"));
    const QByteArray row = "00000000  48 65 6c 6c 6f 0d 0a 00  01 41 42 43 44 45 46 47  |Hello....ABCDEFG|";
    QTRY_VERIFY2_WITH_TIMEOUT(t.terminalText().contains("00000010  78 79 7a"), t.terminalText().constData(),
                              kLongWait);
    const QByteArray shown = t.terminalText();
    QVERIFY2(wrapped || shown.contains(row + "\r\n00000010  78 79 7a ") || shown.contains(row + "\n00000010  78 79 7a "),
             shown.constData());
    QVERIFY2(shown.count("00000000") == 1, shown.constData()); // the unfinished row was rewritten, not repeated
    QVERIFY(shown.indexOf("text") < shown.indexOf("00000000"));
    // The short text column of the unfinished row must leave no remains when the longer row is
    // written over it.
    if (wrapped)
        QVERIFY(!shown.contains("|Hello....|"));

    t.mnuTimestamps->trigger(); // rows begun from now on are stamped
    // With the three bytes already there, 13 more complete the row at 00000010. It was begun
    // before the stamps were turned on, so it must stay unstamped.
    QVERIFY(pty.write(QByteArray(13, 'q')));
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().count("00000010") == 1 && t.terminalText().contains("71 71 71 71 71"),
                             kLongWait);
    // The first byte of the row at 00000020, and so the first row to get a stamp.
    QVERIFY(pty.write(QByteArray(1, 'r')));
    QTRY_VERIFY2_WITH_TIMEOUT(QRegularExpression(QStringLiteral(R"(\[\d\d:\d\d:\d\d\.\d{3}\] 00000020  72)"))
                                  .match(QString::fromLatin1(t.terminalText()))
                                  .hasMatch(),
                              t.terminalText().constData(), 10000);

    t.mnuHex->trigger(); // back to text, on a line of its own
    QVERIFY(pty.write("plain"));
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().contains("plain"), kLongWait);
    QVERIFY(!t.terminalText().contains("|r|plain"));
    // Leaving the hex view doesn't write the earlier rows again.
    QCOMPARE(t.terminalText().count("00000010"), 1);
}

void TestSessionScreenWindow::stampsOnTheScreen_data() {
    QTest::addColumn<bool>("ansi");
    QTest::newRow("designed display") << false;
    QTest::newRow("ANSI terminal") << true;
}

void TestSessionScreenWindow::stampsOnTheScreen() {
    QFETCH(bool, ansi);
    PtyPair pty;
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    if (ansi)
        t.mnuAnsi->trigger();
    QVERIFY(w.connectTo(pty.devicePath()));
    t.Clearscreen1->trigger();
    t.mnuTimestamps->trigger();
    // The second line is cut in the middle on purpose. Its stamp belongs to its first byte, and
    // the "o" that comes later must not bring another.
    QVERIFY(pty.write("one\r\ntw"));
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().contains("tw"), kLongWait);
    QVERIFY(pty.write("o\r\n"));
    // Anchored at the start of the text, which is why the screen was cleared before the first
    // write.
    const QRegularExpression twoLines(QStringLiteral(R"(^\[\d\d:\d\d:\d\d\.\d{3}\] one\r?\n\[\d\d:\d\d:\d\d\.\d{3}\] two\r?\n)"));
    QTRY_VERIFY2_WITH_TIMEOUT(twoLines.match(QString::fromLatin1(t.terminalText())).hasMatch(),
                              t.terminalText().constData(), kLongWait);
    t.mnuTimestamps->trigger();
    QVERIFY(pty.write("three\r\n"));
    // The text right after a line end means that no stamp stands between them.
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().contains("\nthree"), kLongWait);
}

void TestSessionScreenWindow::sendBytes() {
    PtyPair pty;
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(w.connectTo(pty.devicePath()));
    t.SendBytes1->trigger();
    SendBytesDialog *dialog = t.sendBytesDialog();
    QVERIFY(dialog && dialog->isVisible());
    // Sets the form before the text and sends with Return in the edit line, as a user would.
    const auto enter = [&](SendBytesDialog::Form form, const QString &entry) {
        dialog->setForm(form);
        dialog->cboBytes->setEditText(entry);
        QTest::keyClick(dialog->cboBytes->lineEdit(), Qt::Key_Return);
    };

    enter(SendBytesDialog::Form::HexPairs, QStringLiteral("2F 3F 21 0D 0A"));
    QCOMPARE(pty.read(5), QByteArray("/?!\r\n"));
    QCOMPARE(dialog->cboBytes->currentText(), QString()); // sent: the line is free again
    // The doubled backslashes put the escapes into the entry as typed; the dialog turns them into
    // bytes: A, T, CR, LF and NUL, five in all.
    enter(SendBytesDialog::Form::Text, QStringLiteral("AT\\r\\n\\x00"));
    QCOMPARE(pty.read(5), QByteArray("AT\r\n\x00", 5));
    QCOMPARE(dialog->cboBytes->count(), 2);
    // The newest entry comes first in the list.
    QCOMPARE(dialog->cboBytes->itemText(0), QStringLiteral("AT\\r\\n\\x00"));

    // Refused whole, with the place of the fault or the reason; the entry stays to be mended.
    const qsizetype messages = w.dialogs.messages.size();
    enter(SendBytesDialog::Form::HexPairs, QStringLiteral("2F 3G"));
    QCOMPARE(w.dialogs.messages.size(), messages + 1);
    // Counted from one: in "2F 3G" the G is the fifth character.
    QVERIFY2(w.dialogs.messages.last().contains("position 5"), qPrintable(w.dialogs.messages.last()));
    QCOMPARE(dialog->cboBytes->currentText(), QStringLiteral("2F 3G"));
    // One byte for each character, more than the output queue takes at once, so the entry is
    // refused instead of being sent in part.
    enter(SendBytesDialog::Form::Text, QString(232145, QLatin1Char('A')));
    QCOMPARE(w.dialogs.messages.size(), messages + 2);
    QVERIFY2(w.dialogs.messages.last().contains("output queue"), qPrintable(w.dialogs.messages.last()));
    enter(SendBytesDialog::Form::Text, QString()); // nothing to send: nothing said either
    QCOMPARE(w.dialogs.messages.size(), messages + 2);
    // Not even the valid "2F" of the faulty entry went out.
    QCOMPARE(pty.readUntilQuiet(), QByteArray());
    // Refused and empty entries aren't added to the list of sent ones.
    QCOMPARE(dialog->cboBytes->count(), 2);

    // With Echo the bytes are shown as typed ones are.
    t.Echo1->trigger();
    // Leaves the screen empty, so the text can be compared whole below.
    t.Clearscreen1->trigger();
    enter(SendBytesDialog::Form::Text, QStringLiteral("hi"));
    QCOMPARE(pty.read(2), QByteArray("hi"));
    // The peer sends nothing back here, so this "hi" is the window's own echo, shown once.
    QCOMPARE(t.terminalText(), QByteArray("hi"));
}

QTEST_MAIN(TestSessionScreenWindow)
#include "test_session_screen_window.moc"
