// The loader dialog: a whole load into the virtual board's boot loader, one load at a time,
// and every way a load stops early.

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QDir>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <unistd.h>

#include "xmodem_component.h"
#include "xmodem_dialog.h"
#include "hex_file_writer.h"
#include "loader_dialog.h"
#include "nerva_com.h"
#include "pty_pair.h"
#include "test_files.h"
#include "va_comm.h"
#include "virtual_board.h"
#include "window_fixture.h"

using testsupport::PtyPair;
using testsupport::VirtualBoard;
using windowtest::Windows;

namespace {
// A HEX file of `size` bytes of data from `address` on.
QString writeHex(const QString &path, quint32 address, int size) {
    return testsupport::writeFile(path, hexfixture::dataRecords(address, testsupport::patternData(size), 32) + hexfixture::endOfFile())
               ? path
               : QString();
}

void openMainPort(Windows &w, const QString &device) {
    w.term().VaComm1->SetPortName(device);
    w.term().VaComm1->Open();
}

// A second load is refused in a line of the terminal.
const QByteArray kInProgressLine = "[Transfer already in progress...]\r\n";

// The test's own standard output sent to a file while it lives: the converter's report goes
// there, and a failing check is not written into it.
class CapturedStandardOutput {
public:
    explicit CapturedStandardOutput(const QString &path) : path_(path) {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::close(file);
    }
    ~CapturedStandardOutput() { restore(); }
    // Ends the capture; what was written.
    QByteArray restore() {
        if (saved_ >= 0) {
            std::fflush(stdout);
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        return testsupport::readFile(path_);
    }

private:
    QString path_;
    int saved_ = -1;
};

// Calls `action(wait)` once at the start of each of the loader's two waits, 1 for the pause
// after the request and 2 for the wait for "C", when armed just before Send: the first
// messages handled after Send are those of the pause, and each wait starts LoaderTicks anew.
// It looks on a timer of its own: a timer's handler is not entered again while it runs, so
// a load started from Timer1's would never see its ticks.
class OnEachWait {
public:
    OnEachWait(TfrmLoader &loader, std::function<void(int)> action) {
        QObject::connect(&look_, &QTimer::timeout, [this, &loader, action] {
            if (waits_ < 2 && loader.LoaderTicks < lastTicks_)
                action(++waits_);
            lastTicks_ = loader.LoaderTicks;
        });
        look_.start(1);
    }

private:
    QTimer look_;
    std::int32_t lastTicks_ = std::numeric_limits<std::int32_t>::max();
    int waits_ = 0;
};

// Presses Send in the dialog and "Resend hex file as binary" in the main window.
void pressSendAndResend(Windows &w) {
    w.loader().cmdOk->click();
    w.term().ToolButton12->click();
}
} // namespace

class TestLoaderDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void loadIntoTheBootLoader();
    void secondLoadDuringTheWaits();
    void secondLoadDuringTheTransfer();
    void converterFailureSendsNothing_data();
    void converterFailureSendsNothing();
    void emptyImageSendsNothing_data();
    void emptyImageSendsNothing();
    void blanksAroundTheNumbers_data();
    void blanksAroundTheNumbers();
    void vanishedPortEndsTheWait_data();
    void vanishedPortEndsTheWait();
    void stopsEarly_data();
    void stopsEarly();
    void folderNamedLikeAHexFile();
    void timeOutWaitingForDevice();
    void cancelDuringTheTransfer();
    void resendWithTheDialogNeverOpened();
    void oneTransferOnThePortAtATime();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestLoaderDialog::init() { dir_ = std::make_unique<QTemporaryDir>(); }

void TestLoaderDialog::loadIntoTheBootLoader() {
    const QString boardImage = dir_->filePath("board-image.bin");
    VirtualBoard board({"--image", boardImage, "--request-interval", "400"});
    QVERIFY(board.isRunning());
    Windows w;
    openMainPort(w, board.devicePath());
    const QString hex = writeHex(dir_->filePath("prog.hex"), 0x1D000000, 40000);
    TfrmLoader &loader = w.loader();
    loader.txtXModemFileName->setText(hex);
    loader.txtLoadAddress->setText("1d000000");
    loader.txtFlashSize->setText("64");
    loader.show();
    QTest::mouseClick(loader.cmdOk, Qt::LeftButton);
    QVERIFY2(w.dialogs.messages.isEmpty() && w.dialogs.errors.isEmpty(), qPrintable(w.dialogs.messages.join(", ") + w.dialogs.errors.join(", ")));
    QCOMPARE(loader.VaXModem2->Comm(), w.term().VaComm1);

    QVERIFY(board.waitForLog("handshake 5c 62", 5000)); // backslash, then "b" for 40001 bytes
    QTRY_VERIFY_WITH_TIMEOUT(!loader.isVisible(), 30000); // the transfer's end closes it
    QCOMPARE(loader.VaXModem2->Comm(), loader.VaComm3);
    const QString image = dir_->filePath("prog.bin");
    const QByteArray converted = testsupport::readFile(image);
    QCOMPARE(converted, testsupport::patternData(40000) + '\xFF');
    QCOMPARE(loader.Label8->text(), QString::number(converted.size()));
    QVERIFY(board.waitForLog("fits size class b"));
    const QByteArray received = testsupport::readFile(boardImage);
    QCOMPARE(received.left(converted.size()), converted);
    QCOMPARE(received.mid(converted.size()), QByteArray(received.size() - converted.size(), '\0'));
    // The terminal shows the board's text again.
    QTRY_VERIFY_WITH_TIMEOUT(w.term().terminalText().contains("fits size class b"), 5000);
}

void TestLoaderDialog::secondLoadDuringTheWaits() {
    // A board that never asks, so both waits run to their end. Send and Resend pressed at the
    // start of each wait start nothing: one conversion, one request, one time-out.
    PtyPair board;
    Windows w;
    openMainPort(w, board.devicePath());
    TfrmLoader &loader = w.loader();
    loader.txtXModemFileName->setText(writeHex(dir_->filePath("prog.hex"), 0x1D008000, 100));
    CapturedStandardOutput output(dir_->filePath("stdout.txt"));
    {
        const OnEachWait presses(loader, [&](int) { pressSendAndResend(w); });
        loader.cmdOk->click();
    }
    const QByteArray printed = output.restore();
    QCOMPARE(board.readUntilQuiet(), QByteArray("\\a"));
    QCOMPARE(printed.count(" created"), 1);
    QCOMPARE(w.dialogs.errors, QStringList());
    QCOMPARE(w.term().terminalText().count(kInProgressLine), 4);
    QCOMPARE(w.dialogs.messages, QStringList{"Time out waiting for device"});
    QVERIFY(!loader.VaXModem2->TransferRunning());
}

void TestLoaderDialog::secondLoadDuringTheTransfer() {
    // Send and Resend during the pause and while the image goes out: the board gets one
    // request and the one image, whole.
    const QString boardImage = dir_->filePath("board-image.bin");
    VirtualBoard board({"--image", boardImage, "--request-interval", "400"});
    QVERIFY(board.isRunning());
    Windows w;
    openMainPort(w, board.devicePath());
    TfrmLoader &loader = w.loader();
    loader.txtXModemFileName->setText(writeHex(dir_->filePath("prog.hex"), 0x1D008000, 40000));
    loader.show();
    {
        const OnEachWait presses(loader, [&](int wait) {
            if (wait == 1)
                pressSendAndResend(w);
        });
        loader.cmdOk->click();
    }
    QVERIFY(loader.VaXModem2->TransferRunning());
    pressSendAndResend(w);
    QCOMPARE(w.term().terminalText().count(kInProgressLine), 4);
    QCOMPARE(loader.VaXModem2->Comm(), w.term().VaComm1);

    QTRY_VERIFY_WITH_TIMEOUT(!loader.isVisible(), 60000);
    QVERIFY(board.waitForLog("fits size class b"));
    const QByteArray converted = testsupport::readFile(dir_->filePath("prog.bin"));
    QCOMPARE(converted, testsupport::patternData(40000) + '\xFF');
    const QByteArray received = testsupport::readFile(boardImage);
    QCOMPARE(received.left(converted.size()), converted);
    QCOMPARE(received.mid(converted.size()), QByteArray(received.size() - converted.size(), '\0'));
    QCOMPARE(board.log().count("handshake"), 1);
    QCOMPARE(w.dialogs.messages, QStringList());
    QCOMPARE(w.dialogs.errors, QStringList());
}

void TestLoaderDialog::converterFailureSendsNothing_data() {
    QTest::addColumn<QByteArray>("hexText");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("fakeConverter"); // a script in the converter's place, or none
    QTest::addColumn<QString>("report");
    QTest::addColumn<QByteArray>("printed");
    const QByteArray data = hexfixture::dataRecords(0x1D008000, testsupport::patternData(64), 32);
    const QByteArray whole = data + hexfixture::endOfFile();
    const QByteArray checkSum = "[flashimg] Check sum or other error error";
    QTest::newRow("address refused, exit 1") << whole << "1d00800x" << QByteArray() << "Problem with flash_start address 1d00800x."
                                             << QByteArray("Problem with flash_start address 1d00800x");
    QTest::newRow("faulty record, exit 2")
        << data + hexfixture::recordWithChecksum(0, 0x8040, "ab", 0x00) + hexfixture::endOfFile() << "1d008000"
        << QByteArray() << QString(checkSum + '.') << checkSum;
    QTest::newRow("no end record, exit 2") << data << "1d008000" << QByteArray() << QString(checkSum + '.') << checkSum;
    QTest::newRow("killed before printing anything") << whole << "1d008000" << QByteArray("#!/bin/sh\nkill -KILL $$\n")
                                                     << "Unable to create binary file." << QByteArray();
}

void TestLoaderDialog::converterFailureSendsNothing() {
    // An image left by an earlier run is there: a loader that does not look at how the
    // converter ended would send it.
    QFETCH(QByteArray, hexText);
    QFETCH(QString, address);
    QFETCH(QByteArray, fakeConverter);
    QFETCH(QString, report);
    QFETCH(QByteArray, printed);
    PtyPair board;
    Windows w;
    openMainPort(w, board.devicePath());
    TfrmLoader &loader = w.loader();
    const QString hex = dir_->filePath("prog.hex");
    QVERIFY(testsupport::writeFile(hex, hexText));
    QVERIFY(testsupport::writeFile(dir_->filePath("prog.bin"), testsupport::patternData(2000)));
    if (!fakeConverter.isEmpty()) {
        loader.converterPath = dir_->filePath("fake-converter");
        QVERIFY(testsupport::writeFile(loader.converterPath, fakeConverter));
        QVERIFY(QFile::setPermissions(loader.converterPath, QFile::ReadOwner | QFile::ExeOwner));
    }
    loader.txtXModemFileName->setText(hex);
    loader.txtLoadAddress->setText(address);
    CapturedStandardOutput output(dir_->filePath("stdout.txt"));
    loader.cmdOk->click();
    const QByteArray shown = output.restore();
    QCOMPARE(w.dialogs.errors, QStringList{report});
    QCOMPARE(w.dialogs.messages, QStringList());
    QVERIFY2(shown.contains(printed), shown.constData()); // the report still reaches the terminal's output
    QCOMPARE(board.readUntilQuiet(), QByteArray());
    QCOMPARE(loader.VaXModem2->Comm(), loader.VaComm3);
}

void TestLoaderDialog::emptyImageSendsNothing_data() {
    QTest::addColumn<quint32>("dataAddress");
    QTest::addColumn<int>("dataSize");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("kib");
    QTest::newRow("load address one digit short") << quint32(0x1D008000) << 100 << "1d00800" << "512";
    // Some thousand "Ignoring address" lines, more than a pipe holds.
    QTest::newRow("every record past the window") << quint32(0x1D010000) << 200000 << "1d008000" << "1";
}

void TestLoaderDialog::emptyImageSendsNothing() {
    QFETCH(quint32, dataAddress);
    QFETCH(int, dataSize);
    QFETCH(QString, address);
    QFETCH(QString, kib);
    PtyPair board;
    Windows w;
    openMainPort(w, board.devicePath());
    TfrmLoader &loader = w.loader();
    loader.txtXModemFileName->setText(writeHex(dir_->filePath("prog.hex"), dataAddress, dataSize));
    loader.txtLoadAddress->setText(address);
    loader.txtFlashSize->setText(kib);
    CapturedStandardOutput output(dir_->filePath("stdout.txt"));
    loader.cmdOk->click();
    const QByteArray shown = output.restore();
    QCOMPARE(w.dialogs.messages, QStringList{"No data inside the flash window"});
    QCOMPARE(w.dialogs.errors, QStringList());
    QVERIFY(shown.contains("Size 0 (0)"));
    QCOMPARE(board.readUntilQuiet(), QByteArray());
}

void TestLoaderDialog::blanksAroundTheNumbers_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("kib");
    QTest::newRow("spaces") << " 1d000000 " << " 64 ";
    QTest::newRow("tabs") << "\t1d000000\t" << "\t64\t";
}

void TestLoaderDialog::blanksAroundTheNumbers() {
    QFETCH(QString, address);
    QFETCH(QString, kib);
    Windows w;
    TfrmLoader &loader = w.loader();
    loader.txtXModemFileName->setText(writeHex(dir_->filePath("prog.hex"), 0x1D000000, 100));
    loader.txtLoadAddress->setText(address);
    loader.txtFlashSize->setText(kib);
    loader.cmdOk->click();
    QCOMPARE(w.dialogs.errors, QStringList());
    QCOMPARE(w.dialogs.messages, QStringList{"Open COM port for this operation"});
    QCOMPARE(testsupport::readFile(dir_->filePath("prog.bin")), testsupport::patternData(100) + '\xFF');
}

void TestLoaderDialog::vanishedPortEndsTheWait_data() {
    QTest::addColumn<int>("wait"); // the wait at whose start the peer hangs up; 0: before Send
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("before Send") << 0 << QStringList{"Open COM port for this operation"};
    QTest::newRow("the pause after the request") << 1 << QStringList();
    QTest::newRow("the wait for the boot loader's C") << 2 << QStringList();
}

void TestLoaderDialog::vanishedPortEndsTheWait() {
    // The peer hangs up: the main window reports the lost device, and the load ends with no
    // time-out or other report of its own.
    QFETCH(int, wait);
    QFETCH(QStringList, messages);
    PtyPair board;
    Windows w;
    openMainPort(w, board.devicePath());
    TfrmLoader &loader = w.loader();
    loader.txtXModemFileName->setText(writeHex(dir_->filePath("prog.hex"), 0x1D008000, 100));
    const auto hangUp = [&] {
        board.closeHeldSlave();
        board.closeMaster();
    };
    if (wait == 0) {
        hangUp();
        QTRY_VERIFY_WITH_TIMEOUT(w.term().VaComm1->DeviceLost(), 60000);
    }
    {
        const OnEachWait atTheWait(loader, [&](int started) {
            if (started == wait)
                hangUp();
        });
        loader.cmdOk->click();
    }
    QCOMPARE(w.dialogs.messages, messages);
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY2(w.dialogs.errors[0].startsWith("Read error ("), qPrintable(w.dialogs.errors[0]));
    QVERIFY(w.term().VaComm1->DeviceLost());
    QVERIFY(!loader.VaXModem2->TransferRunning());
    QCOMPARE(loader.VaXModem2->Comm(), loader.VaComm3);
}

void TestLoaderDialog::stopsEarly_data() {
    QTest::addColumn<bool>("hexExists");
    QTest::addColumn<bool>("converterExists");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("imageMade");
    QTest::newRow("no HEX file") << false << true << "hex file does not exist" << false;
    QTest::newRow("no converter") << true << false << "Unable to create binary file" << false;
    QTest::newRow("port closed, after the conversion") << true << true << "Open COM port for this operation" << true;
}

void TestLoaderDialog::stopsEarly() {
    QFETCH(bool, hexExists);
    QFETCH(bool, converterExists);
    QFETCH(QString, message);
    QFETCH(bool, imageMade);
    Windows w;
    const QString hex = dir_->filePath("prog.hex");
    if (hexExists)
        QVERIFY(!writeHex(hex, 0x1D008000, 100).isEmpty());
    TfrmLoader &loader = w.loader();
    loader.txtXModemFileName->setText(hex);
    if (!converterExists)
        loader.converterPath = dir_->filePath("no-such-converter");
    loader.cmdOkClick();
    QCOMPARE(w.dialogs.messages, QStringList{message});
    QCOMPARE(QFile::exists(dir_->filePath("prog.bin")), imageMade);
}

void TestLoaderDialog::folderNamedLikeAHexFile() {
    // The folder's ".hex" becomes ".bin" too, a folder that does not exist: the converter can
    // write no image, and the load stops with its reason before anything is sent.
    PtyPair board;
    Windows w;
    openMainPort(w, board.devicePath());
    QVERIFY(QDir(dir_->path()).mkdir("v1.hex"));
    w.loader().txtXModemFileName->setText(writeHex(dir_->filePath("v1.hex/prog.hex"), 0x1D008000, 100));
    w.loader().cmdOk->click();
    const QString image = dir_->filePath("v1.bin/prog.bin");
    QCOMPARE(w.dialogs.errors, QStringList{"[flashimg] Cannot create image file " + image + ": No such file or directory."});
    QCOMPARE(board.readUntilQuiet(), QByteArray());
}

void TestLoaderDialog::timeOutWaitingForDevice() {
    // A board that never asks: the request goes out, and the wait ends after its 300 ticks.
    // What it sends during the reset and the pause does not count, a "C" included.
    PtyPair board;
    Windows w;
    openMainPort(w, board.devicePath());
    TfrmLoader &loader = w.loader();
    loader.txtXModemFileName->setText(writeHex(dir_->filePath("prog.hex"), 0x1D008000, 100));
    QTimer::singleShot(50, [&] { board.write("Boot Loader 1.1 C"); });
    loader.cmdOkClick();
    QCOMPARE(w.dialogs.messages, QStringList{"Time out waiting for device"});
    QCOMPARE(board.read(2), QByteArray("\\a"));
    QVERIFY(!loader.VaXModem2->TransferRunning());
    QCOMPARE(loader.VaXModem2->Comm(), loader.VaComm3);
}

void TestLoaderDialog::cancelDuringTheTransfer() {
    VirtualBoard board({"--image", dir_->filePath("board-image.bin"), "--request-interval", "400"});
    Windows w;
    openMainPort(w, board.devicePath());
    TfrmLoader &loader = w.loader();
    loader.txtXModemFileName->setText(writeHex(dir_->filePath("prog.hex"), 0x1D008000, 400000));
    loader.show();
    loader.cmdOkClick();
    QVERIFY(loader.VaXModem2->TransferRunning());
    QTRY_VERIFY(loader.Label4->text().toInt() > 1); // blocks are going out
    QTest::mouseClick(loader.cmdCancel, Qt::LeftButton);
    QVERIFY(!loader.isVisible());
    QCOMPARE(loader.VaXModem2->Comm(), loader.VaComm3);
    // The abort ends the transfer; its CAN pair reaches the board only when the worker writes
    // it before the engine is parked, so the board's side is not checked.
    QTRY_VERIFY_WITH_TIMEOUT(!loader.VaXModem2->TransferRunning(), 10000);
}

void TestLoaderDialog::resendWithTheDialogNeverOpened() {
    // The file name comes from the settings file, the address and size are the defaults.
    const QString hex = writeHex(dir_->filePath("prog.hex"), 0x1D008000, 64);
    Windows w({}, "[Loader]\nFileName=" + hex.toLocal8Bit() + "\n");
    QVERIFY(w.showAndActivate());
    w.term().ToolButton12->click();
    QCOMPARE(w.dialogs.messages, QStringList{"Open COM port for this operation"});
    QCOMPARE(testsupport::readFile(dir_->filePath("prog.bin")), testsupport::patternData(64) + '\xFF');
    QVERIFY(!w.loader().isVisible());
}

// A load and the XModem dialog's transfer are both XModem on the one port: while either
// runs, the other's start is refused as a second load or transfer is.
void TestLoaderDialog::oneTransferOnThePortAtATime() {
    PtyPair board;
    Windows w;
    openMainPort(w, board.devicePath());
    TfrmLoader &loader = w.loader();
    TfrmXModem &xmodem = w.xmodem();
    loader.txtXModemFileName->setText(writeHex(dir_->filePath("prog.hex"), 0x1D008000, 100));

    // A receive waits for its sender.
    xmodem.txtXModemFileName->setText(dir_->filePath("in.bin"));
    xmodem.cmdXModemRecieveClick();
    QVERIFY(xmodem.transferRunning());
    loader.cmdOk->click();
    QVERIFY(!loader.loadInProgress());
    QCOMPARE(w.term().terminalText().count(kInProgressLine), 1);
    xmodem.cmdXModemAbortClick();
    QTRY_VERIFY_WITH_TIMEOUT(!xmodem.transferRunning(), 30000);
    QVERIFY(!board.readUntilQuiet().contains("\\a"));

    // A load waits for the boot loader's request.
    QVERIFY(testsupport::writeFile(dir_->filePath("out.bin"), "data"));
    xmodem.txtXModemFileName->setText(dir_->filePath("out.bin"));
    CapturedStandardOutput output(dir_->filePath("stdout.txt"));
    {
        const OnEachWait presses(loader, [&](int) { xmodem.cmdXModemSendClick(); });
        loader.cmdOk->click();
    }
    output.restore();
    QCOMPARE(board.readUntilQuiet(), QByteArray("\\a"));
    QCOMPARE(xmodem.Memo1->toPlainText().count("Transfer already in progress..."), 2);
    QCOMPARE(xmodem.VaXModem1->Comm(), xmodem.VaComm2);
    QCOMPARE(w.dialogs.messages, QStringList{"Time out waiting for device"});
}

QTEST_MAIN(TestLoaderDialog)
#include "test_loader_dialog.moc"
