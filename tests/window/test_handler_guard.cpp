// An error escaping a guarded handler ends that handler and comes up as the general error
// report, with its full stop; the handler gets the signal's arguments or none; the message
// waits serve what is pending.

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "handler_guard.h"
#include "message_wait.h"

namespace {
// Records the reports instead of showing them.
class RecordedDialogs : public window::UserDialogs {
public:
    // Filled together with errorParents: the same index in both lists belongs to the same report.
    QStringList errors;
    QList<QWidget *> errorParents;
    void showMessage(QWidget *, const QString &) override {}
    void showError(QWidget *parent, const QString &text) override {
        errors.append(text);
        errorParents.append(parent);
    }
    // The choosers below return at once with nothing chosen, so no test can hang on an open
    // dialog.
    std::optional<QFont> chooseFont(QWidget *, const QFont &) override { return std::nullopt; }
    std::optional<QColor> chooseColour(QWidget *, const QColor &) override { return std::nullopt; }

protected:
    QString chooseFile(QWidget *, const QString &, int &, const QString &, const window::FileRequest &) override {
        return {};
    }
    QStringList chooseFiles(QWidget *, const QString &, int &, const QString &) override { return {}; }
    QString chooseFolder(QWidget *, const QString &) override { return {}; }
};
} // namespace

class TestHandlerGuard : public QObject {
    Q_OBJECT

signals:
    // Declared on the test class so that the tests have a signal with two arguments to emit
    // themselves.
    void changed(int value, const QString &text);

private slots:
    void reportTextEndsWithAFullStop_data();
    void reportTextEndsWithAFullStop();
    void errorEscapingAHandlerIsReported();
    void handlerTakesTheArgumentsOrNone();
    void nextEventAfterAReportIsHandled();
    void pendingMessagesAreServed();
};

// The last character is compared with the full stop by its code, not by its meaning. '?' (63) is
// above '.' (46), so a full stop is added; ')' (41) and ',' (44) are below it, so none is. An
// empty message has no last character and stays empty.
void TestHandlerGuard::reportTextEndsWithAFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("report");
    QTest::newRow("a letter") << "Port gone" << "Port gone.";
    QTest::newRow("a full stop already") << "Port gone." << "Port gone.";
    QTest::newRow("a question mark, above the full stop") << "Port gone?" << "Port gone?.";
    QTest::newRow("a closing bracket, below it") << "Port gone (5)" << "Port gone (5)";
    QTest::newRow("a comma, below it") << "Port gone," << "Port gone,";
    QTest::newRow("a letter beyond ASCII") << QString::fromUtf8("Port gon\u00e9") << QString::fromUtf8("Port gon\u00e9.");
    QTest::newRow("empty") << "" << "";
}

void TestHandlerGuard::reportTextEndsWithAFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, report);
    QCOMPARE(window::errorReportText(message), report);
}

void TestHandlerGuard::errorEscapingAHandlerIsReported() {
    RecordedDialogs dialogs;
    QWidget owner;
    const window::HandlerGuard guard(dialogs, &owner);
    int steps = 0;
    // The error must not leave run(): the lines after this call are reached only because the guard
    // catches it and turns it into a report.
    guard.run([&] {
        ++steps;
        throw std::runtime_error("Can't open specified device");
    });
    QCOMPARE(steps, 1);
    QCOMPARE(dialogs.errors, QStringList{"Can't open specified device."});
    // The report's parent is the widget given to the guard, not one named by the handler.
    QCOMPARE(dialogs.errorParents, QList<QWidget *>{&owner});
    // The same guard goes on working after an error, and a handler that ends normally adds no
    // report.
    guard.run([&] { ++steps; });
    QCOMPARE(steps, 2);
    QCOMPARE(dialogs.errors.size(), 1);
}

void TestHandlerGuard::handlerTakesTheArgumentsOrNone() {
    RecordedDialogs dialogs;
    QWidget owner;
    const window::HandlerGuard guard(dialogs, &owner);
    QList<QPair<int, QString>> seen;
    int calls = 0;
    // Throws before it appends, so a negative value leaves `seen` as it was.
    guard.connect(this, &TestHandlerGuard::changed, [&](int value, const QString &text) {
        if (value < 0)
            throw std::runtime_error("negative");
        seen.append({value, text});
    });
    // Connected second, and Qt calls handlers in the order of connection. A count of 2 after the
    // failing emit therefore shows that the error didn't stop the remaining handlers.
    guard.connect(this, &TestHandlerGuard::changed, [&] { ++calls; });
    emit changed(7, QStringLiteral("seven"));
    QCOMPARE(seen, (QList<QPair<int, QString>>{{7, QStringLiteral("seven")}}));
    QCOMPARE(calls, 1);
    QVERIFY(dialogs.errors.isEmpty());
    // The failing handler is reported; the next one still runs.
    emit changed(-1, QString());
    QCOMPARE(seen.size(), 1);
    QCOMPARE(calls, 2);
    QCOMPARE(dialogs.errors, QStringList{"negative."});
}

void TestHandlerGuard::nextEventAfterAReportIsHandled() {
    RecordedDialogs dialogs;
    QWidget owner;
    const window::HandlerGuard guard(dialogs, &owner);
    QTimer timer;
    int ticks = 0;
    // Qt doesn't support exceptions passing through its event loop, so the error has to be caught
    // inside the handler's connection.
    guard.connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 1)
            throw std::runtime_error("first tick");
    });
    // An interval of 0 fires on each turn of the event loop, so the second tick soon follows if
    // the loop survived the first.
    timer.start(0);
    QTRY_VERIFY(ticks >= 2);
    QCOMPARE(dialogs.errors, QStringList{"first tick."});
}

void TestHandlerGuard::pendingMessagesAreServed() {
    bool served = false;
    // A queued call only runs when this thread's events are processed, so `served` stays false
    // until the next line.
    QMetaObject::invokeMethod(this, [&] { served = true; }, Qt::QueuedConnection);
    window::processPendingMessages();
    QVERIFY(served);
    served = false;
    QTimer::singleShot(0, this, [&] { served = true; });
    // One wait may return after serving some other message, hence the loop until the timer has
    // fired.
    while (!served)
        window::waitForMessages();
    QVERIFY(served);
}

// The tests create a QWidget, which needs the full QApplication that this macro sets up.
QTEST_MAIN(TestHandlerGuard)
#include "test_handler_guard.moc"
