// The real nervaterm started with a command line: --help, --version and refused command lines
// end without a display; under an X server of its own, --port and --baud open a pseudo-terminal
// at that rate with bytes flowing, --settings is the one file the run writes, and without it the
// settings go beside the executable in the build's folder or a portable copy's that has its
// file, and otherwise (an installed copy, run by root too, or a folder the user cannot write)
// into a new folder under XDG_CONFIG_HOME.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "line_readback.h"
#include "pty_pair.h"
#include "test_files.h"
#include "x_session.h"

using testsupport::PtyPair;
using testsupport::XSession;

namespace {
// Generous bounds that only stop a run that went wrong.
constexpr int kProgramTimeoutMs = 60000;
constexpr uid_t kNobody = 65534;

unsigned deviceRate(const PtyPair &pty) {
    commtest::LineReadback line;
    return commtest::readLineSettings(pty.masterFd(), line) ? line.baudRate : 0;
}

// A copy of the program in a folder of its own, so that what it puts beside itself shows,
// and a home whose configuration folder does not exist yet.
struct ProgramCopy {
    ProgramCopy() {
        if (!folder.isValid() || !QDir(folder.path()).mkpath("bin") || !QDir(folder.path()).mkpath("home") ||
            !QDir(folder.path()).mkpath("runtime") ||
            !QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
            !QFile::copy(testsupport::binPath("nervaterm"), program()) ||
            !QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::ReadOther |
                                                      QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup) ||
            ::chown(QFile::encodeName(home()).constData(), kNobody, kNobody) != 0)
            qFatal("cannot copy the program");
    }
    QString program() const { return folder.filePath("bin/nervaterm"); }
    QString home() const { return folder.filePath("home"); }
    QString runtime() const { return folder.filePath("runtime"); }
    QString beside() const { return folder.filePath("bin/nerva-com-33.ini"); }
    QString configFolder() const { return folder.filePath("home/config"); }
    QStringList besideProgram() const { return QDir(folder.filePath("bin")).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir folder;
};
} // namespace

class TestCommandLineRun : public QObject {
    Q_OBJECT
private slots:
    void endsWithoutDisplay_data();
    void endsWithoutDisplay();
    void portOpensAtTheRate();
    void settingsPlace_data();
    void settingsPlace();

private:
    // Starts the copy in the X session, as `nobody` when asked.
    void start(QProcess &process, const ProgramCopy &copy, const QStringList &arguments, bool asNobody = false);
    // The program's main window, found by its process, made the active one.
    bool activateMainWindow(const QProcess &process);
    // Closes the main window as a user does (Alt+F4 to the window manager); the program ends.
    bool closeAndEnd(QProcess &process);
    bool xdotool(const QStringList &arguments) const { return session_.run("xdotool", arguments).has_value(); }

    XSession session_;
};

void TestCommandLineRun::endsWithoutDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("error");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray("nervaterm " NERVATERM_VERSION "\n")
                               << QByteArray();
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray("Usage: nervaterm [options]\n") << QByteArray();
    QTest::newRow("unknown option") << QStringList{"--port", "ttyS0", "--speed", "9600"} << 2 << QByteArray()
                                    << QByteArray("nervaterm: Unknown option 'speed'.\nTry 'nervaterm --help'.\n");
    QTest::newRow("rate not in the list") << QStringList{"--baud", "230400"} << 2 << QByteArray()
                                          << QByteArray("nervaterm: --baud '230400' is not a rate of the list: ");
}

void TestCommandLineRun::endsWithoutDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, error);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(testsupport::binPath("nervaterm"), arguments);
    QVERIFY(process.waitForFinished(kProgramTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QByteArray gotOut = process.readAllStandardOutput();
    const QByteArray gotError = process.readAllStandardError();
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY2(out.isEmpty() ? gotOut.isEmpty() : gotOut.startsWith(out), gotOut.constData());
    QVERIFY2(error.isEmpty() ? gotError.isEmpty() : gotError.startsWith(error), gotError.constData());
}

void TestCommandLineRun::start(QProcess &process, const ProgramCopy &copy, const QStringList &arguments,
                               bool asNobody) {
    QProcessEnvironment environment = session_.environment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", copy.home());
    environment.insert("XDG_CONFIG_HOME", copy.configFolder());
    environment.insert("XDG_RUNTIME_DIR", copy.runtime());
    environment.remove("NERVATERM_PORTS");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!asNobody) {
        process.start(copy.program(), arguments);
        return;
    }
    // The runtime folder has to be the user's own.
    if (::chown(QFile::encodeName(copy.runtime()).constData(), kNobody, kNobody) != 0)
        qFatal("cannot hand the runtime folder over");
    process.start("setpriv", QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", copy.program()} +
                                 arguments);
}

bool TestCommandLineRun::activateMainWindow(const QProcess &process) {
    const auto found = session_.run("xdotool", {"search", "--sync", "--onlyvisible", "--pid",
                                                QString::number(process.processId()), "--name", "^Nerva-Com$"});
    if (!found || found->trimmed().isEmpty())
        return false;
    const QByteArray window = found->trimmed().split('\n').first();
    return xdotool({"windowactivate", "--sync", QString::fromLatin1(window)});
}

bool TestCommandLineRun::closeAndEnd(QProcess &process) {
    return activateMainWindow(process) && xdotool({"key", "--clearmodifiers", "alt+F4"}) &&
           process.waitForFinished(kProgramTimeoutMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void TestCommandLineRun::portOpensAtTheRate() {
    QVERIFY2(session_.isReady(), qPrintable(session_.failure()));
    PtyPair board;
    ProgramCopy copy;
    QVERIFY(board.isValid());
    const QString settings = copy.folder.filePath("run.ini");
    QProcess process;
    start(process, copy, {"--port", board.devicePath(), "--baud", "115200", "--settings", settings});
    const auto stop = qScopeGuard([&] {
        process.kill();
        process.waitForFinished();
    });
    QVERIFY(QTest::qWaitFor([&] { return deviceRate(board) == 115200; }, kProgramTimeoutMs));
    QVERIFY(activateMainWindow(process));
    QVERIFY(xdotool({"type", "--delay", "1", "hi"}));
    QCOMPARE(board.read(2, kProgramTimeoutMs), QByteArray("hi"));

    QVERIFY(closeAndEnd(process));
    const QByteArray written = testsupport::readFile(settings);
    QVERIFY2(written.contains("\nBaud=13\n"), written.constData());
    QCOMPARE(copy.besideProgram(), QStringList{"nervaterm"});
    QVERIFY(!QFile::exists(copy.configFolder()));
}

void TestCommandLineRun::settingsPlace_data() {
    QTest::addColumn<bool>("asNobody");   // the program's folder belongs to root
    QTest::addColumn<QString>("besideIt"); // what the folder holds beside the program at the start
    QTest::addColumn<bool>("beside");
    const QString marker = NERVATERM_BUILD_FOLDER_MARKER;
    QTest::newRow("installed copy, run by root: the configuration folder") << false << QString() << false;
    QTest::newRow("installed copy, run by a user: the configuration folder") << true << QString() << false;
    QTest::newRow("build folder: beside the executable") << false << marker << true;
    QTest::newRow("portable copy with its file: beside the executable") << false << "nerva-com-33.ini" << true;
}

void TestCommandLineRun::settingsPlace() {
    QVERIFY2(session_.isReady(), qPrintable(session_.failure()));
    QFETCH(bool, asNobody);
    QFETCH(QString, besideIt);
    QFETCH(bool, beside);
    ProgramCopy copy;
    QStringList besideProgram{"nervaterm"};
    if (!besideIt.isEmpty()) {
        QVERIFY(testsupport::writeFile(copy.folder.filePath("bin/" + besideIt), {}));
        besideProgram << besideIt;
    }
    if (beside && !besideProgram.contains("nerva-com-33.ini"))
        besideProgram << "nerva-com-33.ini";
    besideProgram.sort();
    QProcess process;
    start(process, copy, {}, asNobody);
    const auto stop = qScopeGuard([&] {
        process.kill();
        process.waitForFinished();
    });
    QVERIFY(closeAndEnd(process)); // a "Cant update settings" report would keep it running
    const QString expected = beside ? copy.beside() : copy.configFolder() + "/nervaterm/nerva-com-33.ini";
    QVERIFY2(testsupport::readFile(expected).contains("\nwidthTERM="), qPrintable(expected));
    QCOMPARE(copy.besideProgram(), besideProgram);
    QCOMPARE(QFile::exists(copy.configFolder()), !beside);
}

QTEST_GUILESS_MAIN(TestCommandLineRun)
#include "test_command_line_run.moc"
