// Both uploads on a port whose device goes away mid-way (its pseudo-terminal peer hangs up):
// the upload ends, the user sees the port's one report of it, and the port opens again on a
// new device.

#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <poll.h>
#include <unistd.h>

#include "nerva_com.h"
#include "pty_pair.h"
#include "test_files.h"
#include "va_comm.h"
#include "window_fixture.h"

using testsupport::PtyPair;
using windowtest::Windows;

namespace {
enum class Upload { Text, Binary };

// Reads what the port sends, and hangs up once `bytes` have come.
class HangUpAfter : public QObject {
public:
    HangUpAfter(PtyPair &pty, qsizetype bytes) : pty_(pty), bytes_(bytes) {
        timer_.callOnTimeout([this] { poll(); });
        timer_.start(5);
    }
    QByteArray received;

private:
    void poll() {
        char chunk[4096];
        pollfd p{pty_.masterFd(), POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(pty_.masterFd(), chunk, sizeof chunk);
            if (n <= 0)
                break;
            received.append(chunk, n);
        }
        if (received.size() >= bytes_) {
            timer_.stop();
            pty_.closeHeldSlave();
            pty_.closeMaster();
        }
    }
    PtyPair &pty_;
    const qsizetype bytes_;
    QTimer timer_;
};
} // namespace

class TestUploadVanishing : public QObject {
    Q_OBJECT
private slots:
    void uploadEndsWithOneReport_data();
    void uploadEndsWithOneReport();
};

void TestUploadVanishing::uploadEndsWithOneReport_data() {
    QTest::addColumn<Upload>("upload");
    QTest::newRow("text upload waiting for its prompt") << Upload::Text;
    QTest::newRow("binary upload") << Upload::Binary;
}

void TestUploadVanishing::uploadEndsWithOneReport() {
    QFETCH(Upload, upload);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prog.bin"));
    QByteArray content;
    for (int line = 10; content.size() < 1024 * 1024; line += 10)
        content += QByteArray::number(line) + " PRINT " + QByteArray::number(line) + "\n";
    QVERIFY(testsupport::writeFile(file, content));
    auto pty = std::make_unique<PtyPair>();
    Windows w;
    TfrmTerm &term = w.term();
    term.VaComm1->SetPortName(pty->devicePath());
    term.VaComm1->Open();
    term.staBar1Panel0->setText(file);
    {
        // The text upload waits for the prompt after its first line, which never comes.
        HangUpAfter peer(*pty, upload == Upload::Text ? 6 : 4096);
        if (upload == Upload::Text)
            term.SendTextFile();
        else
            term.SendBinaryFile();
    }
    QCOMPARE(w.dialogs.errors, QStringList{QStringLiteral("Read error (19), No such device.")});
    QVERIFY(!term.ProgressBar1->isVisible());

    term.VaComm1->Close();
    pty = std::make_unique<PtyPair>();
    term.VaComm1->SetPortName(pty->devicePath());
    term.VaComm1->Open();
    term.writeToCom("back");
    QCOMPARE(pty->read(4), QByteArray("back"));
}

QTEST_MAIN(TestUploadVanishing)
#include "test_upload_vanishing.moc"
