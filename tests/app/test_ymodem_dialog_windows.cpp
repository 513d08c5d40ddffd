// YMODEM batches in the XModem dialog among the program's real windows, in a real X server with
// a window manager: chosen, browsed for and sent or received as a user does it, with lrzsz
// behind socat and the virtual board's loady as the board.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QWindow>
#include <memory>

#include "crc32_oracle.h"
#include "dialog_windows_fixture.h"
#include "nerva_com.h"
#include "socat_peer.h"
#include "test_files.h"
#include "va_comm.h"
#include "virtual_board.h"
#include "xmodem_dialog.h"
#include "xmodem_dialog_logic.h"
#include "ymodem_component.h"

using namespace dialogwindows;

class TestYModemDialogWindows : public DialogWindowsTest {
    Q_OBJECT
public:
    using DialogWindowsTest::DialogWindowsTest;

private slots:
    void init() { unexpectedBoxes_ = std::make_unique<Script>(); }
    void cleanup() { unexpectedBoxes_.reset(); }
    void batchToLrzsz_data();
    void batchToLrzsz();
    void batchFromLrzsz_data();
    void batchFromLrzsz();
    void batchToVirtualBoard_data();
    void batchToVirtualBoard();
};

namespace {
// The files of a batch, each of a size no block holds evenly, one with a blank in its name.
struct BatchFile {
    QString name;
    QByteArray data;
};
QList<BatchFile> batchFiles(bool blankInName) {
    return {{QStringLiteral("first.bin"), testsupport::patternData(3000)},
            {blankInName ? QStringLiteral("second file.bin") : QStringLiteral("second.bin"),
             testsupport::patternData(1025).replace(7, 4, QByteArray("\x1a\x1a\x00\x18", 4))},
            {QStringLiteral("third.txt"), QByteArray("x")}};
}

// The log's lines of the files and the transfer, without the engine's notes and counted errors.
QStringList fileAndEndLines(const TfrmXModem &dialog) {
    QStringList kept;
    for (const QString &line : dialog.Memo1->toPlainText().split(QLatin1Char('\n')))
        if (line.startsWith("File: ") || line.startsWith("Done: ") || line.startsWith("Transfer ") ||
            line.startsWith("Exitcode: ") || line.startsWith("Failed: "))
            kept.append(line);
    return kept;
}

// The lines of a whole batch whose files are read from or stored in `folder`.
QStringList expectedLines(const QList<BatchFile> &files, const QString &folder) {
    QStringList lines{QStringLiteral("Transfer started.")};
    for (const BatchFile &file : files) {
        const QString path = QDir(folder).filePath(file.name);
        lines << QStringLiteral("File: %1, %2 bytes").arg(path).arg(file.data.size())
              << QStringLiteral("Done: %1, %2 bytes").arg(path).arg(file.data.size());
    }
    return lines << QStringLiteral("Transfer ended.") << QStringLiteral("Exitcode: %1").arg(xmodem::Success);
}
} // namespace

void TestYModemDialogWindows::batchToLrzsz_data() {
    QTest::addColumn<QString>("protocol");
    QTest::newRow("YMODEM") << "YMODEM";
    // rb asks with "C": the sender follows the receiver.
    QTest::newRow("YMODEM-G chosen") << "YMODEM-G";
}

void TestYModemDialogWindows::batchToLrzsz() {
    QFETCH(QString, protocol);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("out"));
    const QList<BatchFile> files = batchFiles(true);
    QStringList typed, paths;
    for (const BatchFile &file : files) {
        QVERIFY(testsupport::writeFile(dir.filePath(file.name), file.data));
        typed << QLatin1Char('"') + dir.filePath(file.name) + QLatin1Char('"');
        paths << dir.filePath(file.name);
    }
    const QString link = dir.filePath("line");
    xmtest::SocatPeer rb(dir.filePath("out"), link, QStringLiteral("rb --ymodem -b"));
    QVERIFY(rb.waitForDevice());

    RealWindows w;
    QVERIFY(openPort(w, link));
    TfrmXModem &dialog = w.xmodem();
    QVERIFY(showDialog(w));
    QVERIFY(chooseProtocol(dialog, protocol));
    QVERIFY(browse(dialog, dialog.actBrowseFiles, typed.join(' ')));
    QCOMPARE(dialog.txtXModemFileName->text(), xmodemdialog::fieldText(paths));
    QVERIFY(runTransfer(dialog, dialog.cmdXModemSend));

    QCOMPARE(fileAndEndLines(dialog), expectedLines(files, dir.path()));
    // The labels tell the last file, its blocks counted from its own start.
    QCOMPARE(dialog.Label10->text(), paths.last());
    QCOMPARE(dialog.Label11->text(), QStringLiteral("1"));
    QCOMPARE(dialog.Label2->text(), QStringLiteral("1"));
    QCOMPARE(dialog.Label6->text(), QStringLiteral("1"));
    QCOMPARE(dialog.VaYModem1->Comm(), dialog.VaComm2);
    // rb, like sb, stays after its batch until its line closes.
    w.term().VaComm1->Close();
    QVERIFY2(rb.waitForSuccess(), rb.messages().constData());
    for (const BatchFile &file : files)
        QCOMPARE(testsupport::readFile(dir.filePath("out/" + file.name)), file.data);
}

void TestYModemDialogWindows::batchFromLrzsz_data() {
    // "kept" is a file of the folder that the batch's first file meets; it is replaced only
    // with "Overwrite existing files" checked, and otherwise the new one takes the next name.
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("YMODEM into an empty folder") << "YMODEM" << false << false;
    QTest::newRow("YMODEM-G into an empty folder") << "YMODEM-G" << false << false;
    QTest::newRow("an existing file kept") << "YMODEM" << true << false;
    QTest::newRow("an existing file overwritten") << "YMODEM-G" << true << true;
}

void TestYModemDialogWindows::batchFromLrzsz() {
    QFETCH(QString, protocol);
    QFETCH(bool, existing);
    QFETCH(bool, overwrite);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("in"));
    const QString in = dir.filePath("in");
    const QList<BatchFile> files = batchFiles(false);
    QStringList names;
    for (const BatchFile &file : files) {
        QVERIFY(testsupport::writeFile(dir.filePath(file.name), file.data));
        names << file.name;
    }
    const QByteArray old("an older first.bin");
    if (existing)
        QVERIFY(testsupport::writeFile(in + "/first.bin", old));
    const QString link = dir.filePath("line");
    xmtest::SocatPeer sb(dir.path(), link, QStringLiteral("sb --ymodem ") + names.join(' '));
    QVERIFY(sb.waitForDevice());

    RealWindows w;
    QVERIFY(openPort(w, link));
    TfrmXModem &dialog = w.xmodem();
    QVERIFY(showDialog(w));
    QVERIFY(!dialog.chkOverwrite->isEnabled());
    QVERIFY(chooseProtocol(dialog, protocol));
    QVERIFY(dialog.chkOverwrite->isEnabled());
    if (overwrite) {
        QVERIFY(clickOn(*dialog.chkOverwrite));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.chkOverwrite->isChecked(), kWindowTimeoutMs);
    }
    QVERIFY(browse(dialog, dialog.actBrowseFolder, in));
    QCOMPARE(dialog.txtXModemFileName->text(), in);
    QVERIFY(runTransfer(dialog, dialog.cmdXModemRecieve));

    // sb stays after its batch until its line closes.
    w.term().VaComm1->Close();
    QVERIFY2(sb.waitForSuccess(), sb.messages().constData());
    QList<BatchFile> stored = files;
    if (existing && !overwrite) {
        stored.first().name = QStringLiteral("first-1.bin");
        QCOMPARE(testsupport::readFile(in + "/first.bin"), old);
    }
    QCOMPARE(fileAndEndLines(dialog), expectedLines(stored, in));
    for (const BatchFile &file : stored)
        QCOMPARE(testsupport::readFile(in + "/" + file.name), file.data);
    QCOMPARE(QDir(in).entryList(QDir::Files).size(), existing && !overwrite ? 4 : 3);
}

void TestYModemDialogWindows::batchToVirtualBoard_data() {
    QTest::addColumn<QString>("protocol");
    QTest::newRow("YMODEM") << "YMODEM";
    QTest::newRow("YMODEM-G chosen") << "YMODEM-G";
}

// The board's "loady" takes the batch into its memory and tells each file's name, size and
// CRC-32; the field's names are typed, the one with a blank in quotes.
void TestYModemDialogWindows::batchToVirtualBoard() {
    QFETCH(QString, protocol);
    QTemporaryDir dir;
    const QList<BatchFile> files = batchFiles(true);
    QStringList paths;
    for (const BatchFile &file : files) {
        QVERIFY(testsupport::writeFile(dir.filePath(file.name), file.data));
        paths << dir.filePath(file.name);
    }
    testsupport::VirtualBoard board;
    QVERIFY(board.isRunning());
    RealWindows w;
    QVERIFY(openPort(w, board.devicePath()));
    TfrmTerm &t = w.term();
    w.term().writeToCom("loady\r");
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().contains("receiving YMODEM batch (loady)"), kWindowTimeoutMs);

    TfrmXModem &dialog = w.xmodem();
    QVERIFY(showDialog(w));
    QVERIFY(chooseProtocol(dialog, protocol));
    QVERIFY(typeInto(*dialog.txtXModemFileName, xmodemdialog::fieldText(paths)));
    QVERIFY(runTransfer(dialog, dialog.cmdXModemSend));
    QCOMPARE(fileAndEndLines(dialog), expectedLines(files, dir.path()));

    // The board answers right behind the batch's last ACK: its lines reach the terminal too,
    // as they are in its own log.
    qint64 bytes = 0;
    QByteArrayList lines;
    for (const BatchFile &file : files) {
        lines << "received \"" + file.name.toLocal8Bit() + "\" " + QByteArray::number(file.data.size()) +
                     " bytes crc32 0x" + crc32oracle::hex(file.data);
        bytes += file.data.size();
    }
    lines << "batch received: 3 files, " + QByteArray::number(bytes) + " bytes";
    for (const QByteArray &line : lines) {
        QVERIFY2(board.waitForLog("loady: " + line + "\n"), board.log().constData());
        QTRY_VERIFY2_WITH_TIMEOUT(t.terminalText().contains(line), t.terminalText().constData(), kWindowTimeoutMs);
    }
}

NERVA_X_TEST_MAIN(TestYModemDialogWindows)
#include "test_ymodem_dialog_windows.moc"
