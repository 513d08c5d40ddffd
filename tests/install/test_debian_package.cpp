// The Debian package as cpack builds it from the build folder: the files it holds, the
// control fields a package manager reads (its dependencies found by dpkg-shlibdeps), what
// lintian finds, and the package installed with dpkg, nervaterm run from it by root and by a
// user under an X server of its own, and removed again: the settings go to the user's folder
// and nothing is left behind.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "installed_layout.h"
#include "test_files.h"
#include "x_session.h"

using installtest::describe;
using installtest::Run;

class TestDebianPackage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void holdsTheInstalledFiles();
    void controlFields_data();
    void controlFields();
    void lintianFindsNothing();
    void installedProgramKeepsToTheUsersFolder_data();
    void installedProgramKeepsToTheUsersFolder();

private:
    // The package's regular files, as absolute paths once installed.
    QStringList packageFiles() const;
    // Runs the installed nervaterm in the X session with `home` as its home (and a runtime
    // folder beside it), as the user nobody when asked, and closes its main window as a user does; true once it has ended
    // with status 0 (a "Cant update settings" report would keep it running).
    bool runAndClose(const QString &home, bool asNobody);
    bool xdotool(const QStringList &arguments) const { return session_.run("xdotool", arguments).has_value(); }

    QTemporaryDir out_;
    QString package_;
    testsupport::XSession session_;
};

namespace {
// Generous bounds that only stop a run that went wrong.
constexpr int kProgramTimeoutMs = 60000;
// A bound that only catches a hang: the other suite holds the lock while it runs the program.
constexpr int kPackageLockWaitMs = 600000;
constexpr uid_t kNobody = 65534;
const QString kSettingsName = QStringLiteral("nerva-com-33.ini");

// The settings files anywhere below `root`.
QStringList settingsFilesBelow(const QString &root) {
    QStringList found;
    QDirIterator it(root, {kSettingsName}, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

QString packageStatus() {
    return QString::fromUtf8(installtest::run("dpkg-query", {"-W", "-f=${db:Status-Status}", "nervaterm"}).out);
}
} // namespace

void TestDebianPackage::initTestCase() {
    QVERIFY(out_.isValid());
    const Run r = installtest::run(QStringLiteral(NERVA_CPACK_COMMAND),
                                   {"--config", NERVA_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB", "-B", out_.path()});
    QVERIFY2(r.exitCode == 0, describe(r));
    const QStringList packages = QDir(out_.path()).entryList({"*.deb"}, QDir::Files);
    QCOMPARE(packages.size(), 1);
    package_ = out_.filePath(packages.first());
}

QStringList TestDebianPackage::packageFiles() const {
    const Run r = installtest::run("dpkg-deb", {"--contents", package_});
    QStringList files;
    for (const QByteArray &line : r.out.split('\n'))
        if (line.startsWith('-'))
            files << QString::fromUtf8(line.mid(line.indexOf(" ./") + 2));
    return files;
}

void TestDebianPackage::holdsTheInstalledFiles() {
    const Run r = installtest::run("dpkg-deb", {"--contents", package_});
    QVERIFY2(r.exitCode == 0, describe(r));
    // "-rwxr-xr-x root/root 376448 2026-12-20 15:21 ./usr/bin/nervaterm": regular files only.
    const QRegularExpression entry(R"(^(-\S+)\s.*\s\./(\S+)$)");
    QStringList files;
    for (const QByteArray &line : r.out.split('\n')) {
        const QRegularExpressionMatch m = entry.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        files << m.captured(2);
        if (files.last().startsWith("usr/bin/"))
            QCOMPARE(m.captured(1), QStringLiteral("-rwxr-xr-x"));
    }
    QStringList expected;
    for (const QString &file : installtest::expectedFiles())
        expected << "usr/" + file;
    QCOMPARE(files.join('\n'), expected.join('\n'));
}

void TestDebianPackage::controlFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    const Run arch = installtest::run("dpkg", {"--print-architecture"});
    QTest::newRow("Package") << "Package" << R"(\Anervaterm\n\z)";
    QTest::newRow("Version") << "Version" << R"(\A)" + QRegularExpression::escape(NERVA_VERSION) + R"(\n\z)";
    QTest::newRow("Architecture") << "Architecture" << R"(\A)" + QRegularExpression::escape(arch.out) + R"(\z)";
    QTest::newRow("Maintainer") << "Maintainer" << R"(\Anervaterm developers <nervaterm@nervaterm\.org>\n\z)";
    QTest::newRow("Description") << "Description"
                                 << R"(\ASerial terminal for small microcontroller boards\n .*flashimg.*xmodem-cli.*board-load)";
    for (const char *library : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6", "libc6"})
        QTest::newRow(library) << "Depends" << QStringLiteral(R"((\A|, )%1 \(>= [^)]+\)(,|\n\z))").arg(library);
}

void TestDebianPackage::controlFields() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    const Run r = installtest::run("dpkg-deb", {"--field", package_, field});
    QVERIFY2(r.exitCode == 0, describe(r));
    const QRegularExpression pattern(value, QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(pattern.match(QString::fromUtf8(r.out)).hasMatch(), r.out.constData());
}

void TestDebianPackage::lintianFindsNothing() {
    // Errors and warnings; what it is told to overlook has its reason in the overrides file.
    const Run r = installtest::run("lintian", {"--fail-on", "error,warning", package_});
    QVERIFY2(r.exitCode == 0, describe(r));
    QVERIFY2(!QRegularExpression("^[EW]: ", QRegularExpression::MultilineOption).match(QString::fromUtf8(r.out)).hasMatch(),
             describe(r));
}

bool TestDebianPackage::runAndClose(const QString &home, bool asNobody) {
    QProcessEnvironment environment = session_.environment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", home);
    environment.remove("XDG_CONFIG_HOME"); // the usual place, ~/.config
    environment.remove("NERVATERM_PORTS");
    environment.insert("XDG_RUNTIME_DIR", home + "/../runtime");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setWorkingDirectory(home);
    const QString program = QStringLiteral("/usr/bin/nervaterm");
    if (asNobody)
        process.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program});
    else
        process.start(program);
    const auto stop = qScopeGuard([&] {
        process.kill();
        process.waitForFinished();
    });
    const auto found = session_.run("xdotool", {"search", "--sync", "--onlyvisible", "--pid",
                                                QString::number(process.processId()), "--name", "^Nerva-Com$"});
    if (!found || found->trimmed().isEmpty())
        return false;
    const QString window = QString::fromLatin1(found->trimmed().split('\n').first());
    return xdotool({"windowactivate", "--sync", window}) && xdotool({"key", "--clearmodifiers", "alt+F4"}) &&
           process.waitForFinished(kProgramTimeoutMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void TestDebianPackage::installedProgramKeepsToTheUsersFolder_data() {
    QTest::addColumn<bool>("asNobody");
    QTest::newRow("root, who may write /usr/bin") << false;
    QTest::newRow("a user") << true;
}

void TestDebianPackage::installedProgramKeepsToTheUsersFolder() {
    QFETCH(bool, asNobody);
    QVERIFY2(session_.isReady(), qPrintable(session_.failure()));
    // One package on the machine at a time: the suite of another build folder (tools/test.sh
    // runs the plain and the sanitizer builds' suites at once) waits for this one's removal.
    QLockFile machineWide(QDir::temp().filePath(QStringLiteral("nervaterm-package-test.lock")));
    machineWide.setStaleLockTime(0);
    QVERIFY2(machineWide.tryLock(kPackageLockWaitMs), "another suite kept the package installed");
    if (packageStatus() == "installed")
        QSKIP("a nervaterm package is installed on this machine: it is left alone");
    QVERIFY2(settingsFilesBelow("/usr").isEmpty(), qPrintable(settingsFilesBelow("/usr").join(' ')));
    const Run installed = installtest::run("dpkg", {"-i", package_});
    auto remove = qScopeGuard([] { installtest::run("dpkg", {"-r", "nervaterm"}); });
    QVERIFY2(installed.exitCode == 0, describe(installed));
    for (const QString &file : packageFiles())
        QVERIFY2(QFile::exists(file), qPrintable(file));

    QTemporaryDir folder;
    const QString home = folder.filePath("home");
    const QString runtime = folder.filePath("runtime");
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (asNobody) {
        QVERIFY(QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::ExeOther));
        for (const QString &own : {home, runtime})
            QCOMPARE(::chown(QFile::encodeName(own).constData(), kNobody, kNobody), 0);
    }
    QVERIFY(runAndClose(home, asNobody));
    const QString settings = home + "/.config/nervaterm/" + kSettingsName;
    QVERIFY2(testsupport::readFile(settings).contains("\nwidthTERM="), qPrintable(settings));
    QCOMPARE(settingsFilesBelow(folder.path()), QStringList{settings});
    QCOMPARE(settingsFilesBelow("/usr"), QStringList());

    remove.dismiss();
    const Run removed = installtest::run("dpkg", {"-r", "nervaterm"});
    QVERIFY2(removed.exitCode == 0, describe(removed));
    // Without configuration files dpkg forgets the package altogether.
    QVERIFY2(packageStatus().isEmpty() || packageStatus() == "not-installed", qPrintable(packageStatus()));
    for (const QString &file : packageFiles())
        QVERIFY2(!QFile::exists(file), qPrintable(file));
    QVERIFY(!QFile::exists("/usr/share/doc/nervaterm"));
    QCOMPARE(settingsFilesBelow("/usr"), QStringList());
}

QTEST_GUILESS_MAIN(TestDebianPackage)
#include "test_debian_package.moc"
