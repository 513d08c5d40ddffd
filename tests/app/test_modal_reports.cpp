// The main window with the program's real message boxes, answered as a user answers them:
// a start-up that fails, a number typed into the baud-rate box after a report, and the report
// of a close whose settings cannot be written.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "about.h"
#include "answered_message_boxes.h"
#include "fake_device.h"
#include "nerva_com.h"
#include "permission_checks.h"
#include "va_comm.h"
#include "terminal_view.h"
#include "window_fixture.h"

using fakecomm::FakeLine;
using windowtest::AnsweredMessageBoxes;
using windowtest::Windows;

namespace {
// The main window is the active one again and no box is up.
bool backInTheMainWindow(TfrmTerm &t) {
    return QTest::qWaitFor([&] { return t.isActiveWindow() && !QApplication::activeModalWidget(); });
}

bool activate(QWidget *window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}
} // namespace

class TestModalReports : public QObject {
    Q_OBJECT
private slots:
    void failedStartUpReportedOnce_data();
    void failedStartUpReportedOnce();
    void baudRateTypedAfterAReport();
    void closeReportShownBeforeTheEnd_data();
    void closeReportShownBeforeTheEnd();
};

void TestModalReports::failedStartUpReportedOnce_data() {
    QTest::addColumn<QByteArray>("baud");
    QTest::newRow("-1") << QByteArray("-1");
    QTest::newRow("2147483647") << QByteArray("2147483647");
}

void TestModalReports::failedStartUpReportedOnce() {
    QFETCH(QByteArray, baud);
    AnsweredMessageBoxes boxes;
    Windows w({}, "[Comms]\nBaud=" + baud + "\n", &boxes.dialogs);
    // A start-up that came back after every OK would never end: the fifth report repairs
    // the file, so that the test ends either way.
    boxes.beforeAnswer = [&](const QString &) {
        if (boxes.texts.size() == 5) {
            QFile file(w.settingsFile());
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[Comms]\nBaud=6\n") > 0);
        }
    };
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(backInTheMainWindow(t));
    QCOMPARE(boxes.texts, QStringList{"'' is not a valid integer value."});
    QCOMPARE(t.cboBaudRate->currentIndex(), -1); // as the stored position leaves it

    // Later activations go on without the start-up.
    QVERIFY(activate(&w.about()));
    QVERIFY(activate(&t));
    QVERIFY(backInTheMainWindow(t));
    QCOMPARE(boxes.texts.size(), 1);
    QCOMPARE(t.cboBaudRate->currentIndex(), -1);
}

void TestModalReports::baudRateTypedAfterAReport() {
    // Emptying the box is reported; the number typed next goes on into the box, each
    // intermediate rate applied, and none of its digits reaches the board.
    FakeLine line;
    AnsweredMessageBoxes boxes;
    Windows w(line.factory(), {}, &boxes.dialogs);
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    t.VaComm1->SetPortName(QStringLiteral("ttyFAKE0"));
    t.spdConnect->click();
    QVERIFY(t.VaComm1->Active());
    QLineEdit *box = t.cboBaudRate->lineEdit();
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->hasFocus());
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QVERIFY(backInTheMainWindow(t));
    QCOMPARE(boxes.texts, QStringList{"'' is not a valid integer value."});

    QList<int> applied;
    for (const char digit : QByteArray("4800")) {
        QTest::keyClick(QApplication::focusWidget(), digit);
        applied << line.settings().baudRate;
    }
    QCOMPARE(applied, (QList<int>{4, 48, 480, 4800}));
    QCOMPARE(box->text(), QStringLiteral("4800"));
    QVERIFY(box->hasFocus());
    QCOMPARE(line.written(), QByteArray());
    QCOMPARE(boxes.texts.size(), 1);
}

void TestModalReports::closeReportShownBeforeTheEnd_data() {
    QTest::addColumn<bool>("readOnlyFile");
    QTest::newRow("a folder in the settings file's place") << false;
    QTest::newRow("a read-only file in a read-only folder") << true;
}

void TestModalReports::closeReportShownBeforeTheEnd() {
    // Many closes in a row, as the program ends: the report is up, and answered, before the
    // main window says it has closed, also when the window system asks to close again while
    // the report is up.
    QFETCH(bool, readOnlyFile);
    for (int close = 0; close < 16; ++close) {
        AnsweredMessageBoxes boxes;
        Windows w({}, readOnlyFile ? QByteArray("[Comms]\nBaud=6\n") : QByteArray(), &boxes.dialogs);
        if (readOnlyFile) {
            QVERIFY(QFile::setPermissions(w.settingsFile(), QFile::ReadOwner));
            QVERIFY(QFile::setPermissions(w.settingsFolder(), QFile::ReadOwner | QFile::ExeOwner));
        } else {
            QVERIFY(QDir().mkdir(w.settingsFile()));
        }
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(w.settingsFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        PermissionChecksOn checks;
        if (readOnlyFile && QFile(w.settingsFile()).open(QIODevice::Append))
            QSKIP("permission bits do not bind this process");
        TfrmTerm &t = w.term();
        QVERIFY(w.showAndActivate());
        qsizetype answeredAtEnd = -1;
        connect(&t, &TfrmTerm::closed, qApp, [&] { answeredAtEnd = boxes.texts.size(); });
        connect(&t, &TfrmTerm::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        boxes.beforeAnswer = [&](const QString &) {
            if (boxes.texts.size() == 1)
                t.windowHandle()->close();
        };
        QTimer::singleShot(0, &t, [&] { t.windowHandle()->close(); });
        QApplication::exec();
        QCOMPARE(boxes.texts, QStringList{"Cant update settings"});
        QCOMPARE(answeredAtEnd, 1);
        QVERIFY(!t.isVisible());
    }
}

QTEST_MAIN(TestModalReports)
#include "test_modal_reports.moc"
