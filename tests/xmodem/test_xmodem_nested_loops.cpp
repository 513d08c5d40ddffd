// Handlers of the engine's events that run an event loop of their own, as a message box
// does: the program goes on (the box's own timer fires, the box closes), the transfer ends,
// and the next one can start.

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "engine_rig.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
// A real modal box, closed by its own timer once the event loop runs it.
void showModalBox(const QString &text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("nervaterm"), text);
    QTimer::singleShot(50, &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
}
} // namespace

class TestXModemNestedLoops : public QObject {
    Q_OBJECT

private slots:
    void boxInTheEndHandler();
    void boxInTheErrorHandler();
};

void TestXModemNestedLoops::boxInTheEndHandler() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    int boxesClosed = 0;
    connect(&rig.engine(), &TVaXModem::OnTransferEnd, &rig.engine(), [&](QObject *, int code) {
        showModalBox(QStringLiteral("Exitcode: %1").arg(code));
        ++boxesClosed;
    });
    for (int round = 1; round <= 2; ++round) {
        rig.start(TVaTransferMode::tmDownload, rig.path(QStringLiteral("f%1.bin").arg(round)), TVaXProtocol::XModem1K);
        QCOMPARE(rig.read(1), QByteArray("C"));
        QVERIFY(rig.sendConfirmedEnd());
        QCOMPARE(rig.waitForEnd(), 0);
        QTRY_COMPARE(boxesClosed, round);
    }
}

void TestXModemNestedLoops::boxInTheErrorHandler() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    int boxesClosed = 0;
    connect(&rig.engine(), &TVaXModem::OnError, &rig.engine(), [&](QObject *, int code, int) {
        showModalBox(QStringLiteral("Error: %1").arg(code));
        ++boxesClosed;
    });
    rig.engine().SetTimeout(20);
    rig.engine().SetMaxErrors(3);
    rig.start(TVaTransferMode::tmDownload, rig.path(QStringLiteral("f.bin")), TVaXProtocol::XModem1K);
    QCOMPARE(rig.waitForEnd(), int(xmodem::TooManyErrors));
    QCOMPARE(boxesClosed, 2);
}

QTEST_MAIN(TestXModemNestedLoops)
#include "test_xmodem_nested_loops.moc"
