// The binary upload with a fake device, whose CTS line the test drives: every byte waits for
// CTS, Cancel while one waits writes nothing more, and the file arrives exactly.

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "fake_device.h"
#include "nerva_com.h"
#include "test_files.h"
#include "va_comm.h"
#include "window_fixture.h"

using windowtest::Windows;

// Runs the window's binary upload over a fake line that records the bytes written and whose CTS
// the test switches. init() gives each test a new folder, line and window with the port already
// open; sendable() then prepares the file, and SendBinaryFile() sends it. That call runs the event
// loop until the upload ends, so whatever must happen during it is put on a timer beforehand.
class TestBinaryUpload : public QObject {
    Q_OBJECT
private slots:
    void init();
    void fileArrivesExactly();
    void ctsOffHoldsTheNextByte();
    void cancelWhileHeldWritesNothingMore();
    void emptyAndMissingFiles();

private:
    // Writes the file and puts its path in the status bar panel, where the upload looks for it. A
    // failed write returns an empty path, which callers check before sending.
    QString sendable(const QByteArray &data, bool readOnly = false);
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<fakecomm::FakeLine> line_;
    // Declared last so that it is destroyed first, the same order init() keeps: the port goes
    // before its line.
    std::unique_ptr<Windows> w_;
};

void TestBinaryUpload::init() {
    w_.reset(); // before the line its port stands on
    dir_ = std::make_unique<QTemporaryDir>();
    line_ = std::make_unique<fakecomm::FakeLine>();
    w_ = std::make_unique<Windows>(line_->factory());
    w_->term().VaComm1->SetPortName(QStringLiteral("ttyFAKE0"));
    w_->term().VaComm1->Open();
}

QString TestBinaryUpload::sendable(const QByteArray &data, bool readOnly) {
    const QString path = dir_->filePath(QStringLiteral("image.bin"));
    if (!testsupport::writeFile(path, data))
        return {};
    if (readOnly)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    w_->term().staBar1Panel0->setText(path);
    return path;
}

void TestBinaryUpload::fileArrivesExactly() {
    // A read-only file can be sent: the upload only reads it.
    const QByteArray data = testsupport::patternData(1000);
    QVERIFY(!sendable(data, true).isEmpty());
    // The largest value is kept because the bar is back at 0 by the time the upload has ended.
    int largestPosition = 0;
    QObject::connect(w_->term().ProgressBar1, &QProgressBar::valueChanged,
                     [&](int v) { largestPosition = qMax(largestPosition, v); });
    w_->term().SendBinaryFile();
    QTRY_COMPARE(line_->written(), data);
    QCOMPARE(largestPosition, 1000);
    QCOMPARE(w_->term().ProgressBar1->maximum(), 1000);
    QVERIFY(w_->term().ProgressBar1->isHidden() && w_->term().btnCancel->isHidden());
    QCOMPARE(w_->term().ProgressBar1->value(), 0);
    QVERIFY(w_->dialogs.errors.isEmpty());
}

void TestBinaryUpload::ctsOffHoldsTheNextByte() {
    QVERIFY(!sendable(testsupport::patternData(10)).isEmpty());
    line_->setCts(false);
    QByteArray seenWhileOff;
    // Samples what was written just before CTS comes on, since the data is complete once the call
    // below returns.
    QTimer::singleShot(300, [&] {
        seenWhileOff = line_->written();
        line_->setCts(true);
    });
    w_->term().SendBinaryFile();
    QCOMPARE(seenWhileOff, QByteArray());
    QTRY_COMPARE(line_->written(), testsupport::patternData(10));
}

void TestBinaryUpload::cancelWhileHeldWritesNothingMore() {
    QVERIFY(!sendable(testsupport::patternData(10)).isEmpty());
    line_->setCts(false);
    QTimer::singleShot(200, w_->term().btnCancel, &QPushButton::click);
    w_->term().SendBinaryFile();
    QVERIFY(!w_->term().session().cancelRequested()); // cleared again at the end
    // With CTS on again, a byte still held would go out during the wait that follows.
    line_->setCts(true);
    QTest::qWait(100);
    QCOMPARE(line_->written(), QByteArray());
    QVERIFY(w_->term().ProgressBar1->isHidden() && w_->term().btnCancel->isHidden());

    // The next upload starts afresh.
    w_->term().SendBinaryFile();
    // All ten bytes are expected, so neither the cancel request nor an old position in the file
    // may carry over.
    QTRY_COMPARE(line_->written(), testsupport::patternData(10));
}

void TestBinaryUpload::emptyAndMissingFiles() {
    QVERIFY(!sendable(QByteArray()).isEmpty());
    w_->term().SendBinaryFile();
    QCOMPARE(w_->term().ProgressBar1->maximum(), 0);
    QVERIFY(w_->term().ProgressBar1->isHidden());

    w_->term().staBar1Panel0->setText(dir_->filePath(QStringLiteral("missing.bin")));
    // The signal is emitted directly, so the slot runs whatever state the button is in. The
    // missing file has to end in one reported error.
    emit w_->term().ToolButton9->clicked();
    QCOMPARE(w_->dialogs.errors.size(), 1);

    w_->term().staBar1Panel0->clear();
    w_->term().SendBinaryFile();
    // No name at all is answered with a message and not counted as an error.
    QCOMPARE(w_->dialogs.messages, QStringList{" ** no File selected to send **"});
    QCOMPARE(line_->written(), QByteArray());
}

QTEST_MAIN(TestBinaryUpload)
#include "test_binary_upload.moc"
