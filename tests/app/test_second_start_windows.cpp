// A second start while a load or a transfer runs, as a user gives it: a double click, or
// another button 30 ms after the first, through the program's real windows and message boxes
// in a real X server with a window manager. The second start is refused without a message
// box, whose loop would sit above the running load's waits and hold them until the boot
// loader gives up; the first one goes on and its image arrives whole.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "hex_file_writer.h"
#include "loader_dialog.h"
#include "nerva_com.h"
#include "socat_peer.h"
#include "test_files.h"
#include "va_comm.h"
#include "xmodem_component.h"
#include "virtual_board.h"
#include "user_dialogs.h"
#include "window_fixture.h"
#include "x_session.h"
#include "xmodem_dialog.h"

using testsupport::VirtualBoard;
using testsupport::XSession;
using windowtest::Windows;

namespace {
// Generous bounds that only stop a test gone wrong.
constexpr int kWindowTimeoutMs = 20000;
constexpr int kLoadTimeoutMs = 60000;
// A box stays up as long as a user takes to read it: longer than the boot loader's patience
// below (its 10 start requests 300 ms apart).
constexpr int kBoxReadMs = 6000;

// Every modal window that comes up is noted and closed once it has been read.
class ModalWatch : public QObject {
public:
    ModalWatch() {
        connect(&look_, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (modal != current_) {
                current_ = modal;
                const auto *box = qobject_cast<QMessageBox *>(modal);
                seen << (box ? box->text() : modal->windowTitle());
                shownFor_.start();
            } else if (shownFor_.hasExpired(kBoxReadMs)) {
                modal->close();
            }
        });
        look_.start(20);
    }
    QStringList seen;

private:
    QTimer look_;
    QPointer<QWidget> current_;
    QElapsedTimer shownFor_;
};

QPoint centreOf(const QWidget &widget) { return widget.mapToGlobal(widget.rect().center()); }
} // namespace

class TestSecondStartWindows : public QObject {
    Q_OBJECT
public:
    explicit TestSecondStartWindows(XSession &session) : session_(session) {}

private slots:
    void secondLoad_data();
    void secondLoad();
    void secondXModemSend();

private:
    // Clicks `first`, then `second` 30 ms later, as one run of the X tool.
    bool clickTwice(const QWidget &first, const QWidget &second) const;

    XSession &session_;
};

bool TestSecondStartWindows::clickTwice(const QWidget &first, const QWidget &second) const {
    const QPoint a = centreOf(first), b = centreOf(second);
    QStringList arguments{"mousemove", "--sync", QString::number(a.x()), QString::number(a.y()), "click", "1"};
    if (&first == &second)
        arguments = QStringList{"mousemove", "--sync", QString::number(a.x()), QString::number(a.y()),
                                "click", "--repeat", "2", "--delay", "30", "1"};
    else
        arguments << QStringList{"sleep", "0.03", "mousemove", QString::number(b.x()), QString::number(b.y()), "click", "1"};
    return session_.run(QStringLiteral("xdotool"), arguments).has_value();
}

void TestSecondStartWindows::secondLoad_data() {
    QTest::addColumn<QString>("first");  // where the load starts
    QTest::addColumn<QString>("second"); // what is pressed 30 ms later
    QTest::addColumn<int>("refusals");   // lines telling that a load runs
    QTest::newRow("Send double-clicked in the loader") << "Send" << "Send" << 1;
    QTest::newRow("Resend double-clicked") << "Resend" << "Resend" << 1;
    // The loader's window comes up beside the running load, not as a modal loop above it.
    QTest::newRow("Resend, then the loader's tool button") << "Resend" << "Loader" << 0;
}

void TestSecondStartWindows::secondLoad() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, refusals);
    QTemporaryDir dir;
    const QString boardImage = dir.filePath("board-image.bin");
    VirtualBoard board({"--image", boardImage, "--requests", "10", "--request-interval", "300"});
    QVERIFY(board.isRunning());
    const QString hex = dir.filePath("prog.hex");
    QVERIFY(testsupport::writeFile(
        hex, hexfixture::dataRecords(0x1D008000, testsupport::patternData(40000), 32) + hexfixture::endOfFile()));

    window::QtUserDialogs dialogs;
    Windows w({}, {}, &dialogs);
    TfrmTerm &t = w.term();
    TfrmLoader &loader = w.loader();
    QVERIFY(w.showAndActivate());
    t.VaComm1->SetPortName(board.devicePath());
    t.VaComm1->Open();
    QVERIFY(t.VaComm1->Active());
    loader.txtXModemFileName->setText(hex);
    if (first == "Send") {
        loader.show();
        QVERIFY(QTest::qWaitForWindowActive(&loader, kWindowTimeoutMs));
    }
    const auto button = [&](const QString &name) -> const QWidget & {
        return name == "Send" ? static_cast<const QWidget &>(*loader.cmdOk)
               : name == "Resend" ? *t.ToolButton12
                                  : *t.ToolButton11;
    };

    ModalWatch modals;
    // Looked at from a timer: the load runs in a loop nested inside this test's wait.
    bool started = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] { started = started || loader.loadInProgress(); });
    look.start(1);
    QVERIFY(clickTwice(button(first), button(second)));
    QVERIFY(QTest::qWaitFor([&] { return started && !loader.loadInProgress(); }, kLoadTimeoutMs));

    QVERIFY2(modals.seen.isEmpty(), qPrintable(modals.seen.join(" | ")));
    QVERIFY2(board.waitForLog("fits size class b"), board.log().constData());
    const QByteArray converted = testsupport::readFile(dir.filePath("prog.bin"));
    QCOMPARE(converted, testsupport::patternData(40000) + '\xFF');
    const QByteArray received = testsupport::readFile(boardImage);
    QCOMPARE(received.left(converted.size()), converted);
    QCOMPARE(received.mid(converted.size()), QByteArray(received.size() - converted.size(), '\0'));
    QCOMPARE(board.log().count("handshake"), 1);
    QCOMPARE(t.terminalText().count("[Transfer already in progress...]\r\n"), refusals);
    QTRY_VERIFY_WITH_TIMEOUT(!loader.isVisible(), kWindowTimeoutMs); // the transfer's end closes it
}

void TestSecondStartWindows::secondXModemSend() {
    QTemporaryDir dir;
    const QByteArray data = testsupport::patternData(30000);
    QVERIFY(testsupport::writeFile(dir.filePath("image.bin"), data));
    const QString link = dir.filePath("line");
    xmtest::SocatPeer rx(dir.path(), link, QStringLiteral("rx -c -b received.bin"));
    QVERIFY(rx.waitForDevice());

    window::QtUserDialogs dialogs;
    Windows w({}, {}, &dialogs);
    TfrmTerm &t = w.term();
    TfrmXModem &dialog = w.xmodem();
    QVERIFY(w.showAndActivate());
    t.VaComm1->SetPortName(link);
    t.VaComm1->Open();
    QVERIFY(t.VaComm1->Active());
    dialog.txtXModemFileName->setText(dir.filePath("image.bin"));
    emit t.Sendx->triggered();
    QVERIFY(QTest::qWaitForWindowActive(&dialog, kWindowTimeoutMs));

    ModalWatch modals;
    QVERIFY(clickTwice(*dialog.cmdXModemSend, *dialog.cmdXModemSend));
    QVERIFY(QTest::qWaitFor([&] { return dialog.Memo1->toPlainText().contains("Exitcode:"); }, kLoadTimeoutMs));

    QVERIFY2(modals.seen.isEmpty(), qPrintable(modals.seen.join(" | ")));
    QCOMPARE(dialog.Memo1->toPlainText(),
             QStringLiteral("Transfer started.\nTransfer already in progress...\nTransfer ended.\nExitcode: 0"));
    QVERIFY(rx.waitForSuccess());
    const QByteArray received = testsupport::readFile(dir.filePath("received.bin"));
    QCOMPARE(received.left(data.size()), data);
    QCOMPARE(received.mid(data.size()), QByteArray(received.size() - data.size(), '\0'));
}

NERVA_X_TEST_MAIN(TestSecondStartWindows)
#include "test_second_start_windows.moc"
