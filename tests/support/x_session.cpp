#include "x_session.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

#include "test_files.h"

namespace testsupport {

namespace {
// Bounds that only catch a hang: on a machine loaded with builds and other suites' servers, a
// window manager has been seen to take more than 20 s to take over.
constexpr int kStartTimeoutMs = 90000;
constexpr int kToolTimeoutMs = 20000;

// The server and the window manager end with the test program, also when it is killed (a
// suite that ran out of time).
void endWithThisProcess(QProcess &process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
} // namespace

XSession::XSession() {
    endWithThisProcess(server_);
    endWithThisProcess(windowManager_);
    ready_ = startServer() && startWindowManager();
}

XSession::~XSession() {
    stop(windowManager_);
    stop(server_);
}

bool XSession::startServer() {
    // -displayfd: the server takes the first free display and writes its number to our pipe.
    // On its way it reports every display in use; what it says is kept for a failure only.
    // -noreset: by default the server resets when its last client leaves, and closes whoever
    // is connecting at that moment; the window manager, connecting while an xprop of ours is
    // leaving, was shut out that way.
    server_.setStandardErrorFile(runtimeFolder_.filePath(QStringLiteral("xvfb.log")));
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!server_.waitForStarted(kStartTimeoutMs)) {
        failure_ = QStringLiteral("Xvfb did not start: ") + server_.errorString();
        return false;
    }
    QByteArray out;
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!out.contains('\n') && !deadline.hasExpired() && server_.state() == QProcess::Running) {
        server_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += server_.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!out.contains('\n') || !ok) {
        failure_ = QStringLiteral("Xvfb gave no display number: ") +
                   QString::fromLocal8Bit(readFile(runtimeFolder_.filePath(QStringLiteral("xvfb.log"))));
        return false;
    }
    display_ = QLatin1Char(':') + QString::number(number);
    return true;
}

QProcessEnvironment XSession::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    return environment;
}

bool XSession::startWindowManager() {
    windowManager_.setProcessEnvironment(environment());
    windowManager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!windowManager_.waitForStarted(kStartTimeoutMs)) {
        failure_ = QStringLiteral("openbox did not start: ") + windowManager_.errorString();
        return false;
    }
    // It has taken over once it announces itself on the root window.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired() && windowManager_.state() == QProcess::Running) {
        const auto check = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (check && check->contains("window id"))
            return true;
        QThread::msleep(20);
    }
    failure_ = windowManager_.state() == QProcess::Running
                   ? QStringLiteral("openbox did not take over the screen in time")
                   : QStringLiteral("openbox ended before it took over the screen, exit code %1").arg(windowManager_.exitCode());
    return false;
}

void XSession::stop(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(kStartTimeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
}

void XSession::useForThisProcess() const {
    qputenv("DISPLAY", display_.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtimeFolder_.path().toLocal8Bit());
}

std::optional<QByteArray> XSession::run(const QString &program, const QStringList &arguments) const {
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(program, arguments);
    if (!tool.waitForFinished(kToolTimeoutMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        tool.kill();
        tool.waitForFinished();
        return std::nullopt;
    }
    return tool.readAllStandardOutput();
}

QList<quint64> stackingOrder(const XSession &session) {
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400007, 0x600003"
    const auto out = session.run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<quint64> windows;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const QRegularExpressionMatch &match : id.globalMatch(QString::fromLatin1(out.value_or(QByteArray()))))
        windows.append(match.captured().toULongLong(nullptr, 16));
    return windows;
}

} // namespace testsupport
