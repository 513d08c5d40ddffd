#pragma once
// A private X server for window tests that need real windows: activation by a window manager,
// stacking order, modal loops answered by simulated input. Xvfb picks a free display number
// itself; openbox manages the windows. Both are stopped when the session ends.
//
// A suite that uses it makes the session before its QApplication and points this process at
// it (DISPLAY, QT_QPA_PLATFORM=xcb); `NERVA_X_TEST_MAIN` does both. The X tools (xdotool,
// xprop) run against the session's display.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace testsupport {

class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // The server runs and the window manager has taken over the screen.
    bool isReady() const { return ready_; }
    // What went wrong when it is not ready.
    QString failure() const { return failure_; }
    QString display() const { return display_; }

    // Sets DISPLAY and QT_QPA_PLATFORM=xcb for this process, and a runtime folder when it has
    // none; before the QApplication is made.
    void useForThisProcess() const;

    // The environment of a program that is to show its windows in the session.
    QProcessEnvironment environment() const;

    // Runs an X tool on the session's display and waits for it; its standard output, or nothing
    // when it failed.
    std::optional<QByteArray> run(const QString &program, const QStringList &arguments) const;

private:
    bool startServer();
    bool startWindowManager();
    void stop(QProcess &process);

    QTemporaryDir runtimeFolder_;
    QProcess server_;
    QProcess windowManager_;
    QString display_;
    QString failure_;
    bool ready_ = false;
};

// The managed top-level windows, bottom first, as the window manager stacks them.
QList<quint64> stackingOrder(const XSession &session);

} // namespace testsupport

// A Qt Test main for a suite whose windows live in their own X session.
#define NERVA_X_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char **argv) {                                                              \
        testsupport::XSession session;                                                             \
        if (!session.isReady())                                                                    \
            qFatal("no X session: %s", qPrintable(session.failure()));                             \
        session.useForThisProcess();                                                               \
        QApplication app(argc, argv);                                                              \
        TestObject test(session);                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
