// The loader: names and size classes, a whole load into the virtual board's boot loader,
// and every way a load stops early.

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QDir>

#include "VaProtocol.h"
#include "hex_file_writer.h"
#include "image_file_name.h"
#include "loader.h"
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
QByteArray imageData(int size) {
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 31 + 7) & 0xFF);
    return data;
}

// A HEX file of `size` bytes of data from `address` on.
QString writeHex(const QString &path, quint32 address, int size) {
    return testsupport::writeFile(path, hexfixture::dataRecords(address, imageData(size), 32) + hexfixture::endOfFile())
               ? path
               : QString();
}

void openMainPort(Windows &w, const QString &device) {
    w.term().VaComm1->SetPortName(device);
    w.term().VaComm1->Open();
}
} // namespace

class TestLoader : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sizeClasses_data();
    void sizeClasses();
    void imageNames_data();
    void imageNames();
    void loadIntoTheBootLoader();
    void stopsEarly_data();
    void stopsEarly();
    void folderNamedLikeAHexFile();
    void timeOutWaitingForDevice();
    void cancelDuringTheTransfer();
    void resendWithTheDialogNeverOpened();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestLoader::init() { dir_ = std::make_unique<QTemporaryDir>(); }

void TestLoader::sizeClasses_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<char>("letter");
    QTest::newRow("empty") << qint64(0) << 'a';
    QTest::newRow("30000") << qint64(30000) << 'a';
    QTest::newRow("30001") << qint64(30001) << 'b';
    QTest::newRow("90000") << qint64(90000) << 'b';
    QTest::newRow("90001") << qint64(90001) << 'c';
    QTest::newRow("220000") << qint64(220000) << 'c';
    QTest::newRow("220001") << qint64(220001) << 'd';
}

void TestLoader::sizeClasses() {
    QFETCH(qint64, size);
    QFETCH(char, letter);
    QCOMPARE(sizeClassLetter(size), letter);
}

void TestLoader::imageNames_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("image");
    QTest::newRow("plain") << "/boards/prog.hex" << "/boards/prog.bin";
    QTest::newRow("folder named .hex") << "/x.hex/prog.hex" << "/x.bin/prog.bin";
    QTest::newRow("upper case kept, .bin added") << "/boards/PROG.HEX" << "/boards/PROG.HEX.bin";
    QTest::newRow("no extension") << "/boards/prog" << "/boards/prog.bin";
}

void TestLoader::imageNames() {
    QFETCH(QString, hex);
    QFETCH(QString, image);
    QCOMPARE(imageFileNameFor(hex), image);
}

void TestLoader::loadIntoTheBootLoader() {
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
    QCOMPARE(converted, imageData(40000) + '\xFF');
    QCOMPARE(loader.Label8->text(), QString::number(converted.size()));
    QVERIFY(board.waitForLog("fits size class b"));
    const QByteArray received = testsupport::readFile(boardImage);
    QCOMPARE(received.left(converted.size()), converted);
    QCOMPARE(received.mid(converted.size()), QByteArray(received.size() - converted.size(), '\0'));
    // The terminal shows the board's text again.
    QTRY_VERIFY_WITH_TIMEOUT(w.term().terminalText().contains("fits size class b"), 5000);
}

void TestLoader::stopsEarly_data() {
    QTest::addColumn<bool>("hexExists");
    QTest::addColumn<bool>("converterExists");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("imageMade");
    QTest::newRow("no HEX file") << false << true << "hex file does not exist" << false;
    QTest::newRow("no converter") << true << false << "Unable to create binary file" << false;
    QTest::newRow("port closed, after the conversion") << true << true << "Open COM port for this operation" << true;
}

void TestLoader::stopsEarly() {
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

void TestLoader::folderNamedLikeAHexFile() {
    // The folder's ".hex" becomes ".bin" too, a folder that does not exist: the converter can
    // write no image, and the load stops with the system's reason before anything is sent.
    PtyPair board;
    Windows w;
    openMainPort(w, board.devicePath());
    QVERIFY(QDir(dir_->path()).mkdir("v1.hex"));
    w.loader().txtXModemFileName->setText(writeHex(dir_->filePath("v1.hex/prog.hex"), 0x1D008000, 100));
    w.loader().cmdOk->click();
    QCOMPARE(w.dialogs.errors, QStringList{"No such file or directory."});
    QCOMPARE(board.readUntilQuiet(), QByteArray());
}

void TestLoader::timeOutWaitingForDevice() {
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

void TestLoader::cancelDuringTheTransfer() {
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

void TestLoader::resendWithTheDialogNeverOpened() {
    // The file name comes from the settings file, the address and size are the defaults.
    const QString hex = writeHex(dir_->filePath("prog.hex"), 0x1D008000, 64);
    Windows w({}, "[Loader]\nFileName=" + hex.toLocal8Bit() + "\n");
    QVERIFY(w.showAndActivate());
    w.term().ToolButton12->click();
    QCOMPARE(w.dialogs.messages, QStringList{"Open COM port for this operation"});
    QCOMPARE(testsupport::readFile(dir_->filePath("prog.bin")), imageData(64) + '\xFF');
    QVERIFY(!w.loader().isVisible());
}

QTEST_MAIN(TestLoader)
#include "test_loader.moc"
