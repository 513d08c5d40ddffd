// The programs installed into a prefix of their own and run from there, away from the build
// folder and without a display: which files go where, each program answering, its manual page
// naming every option its help lists, and the desktop files as the validators and the desktop
// see them.

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "hex_file_writer.h"
#include "installed_layout.h"
#include "test_files.h"

using installtest::describe;
using installtest::Run;

namespace {
const QString kDesktopEntry = QStringLiteral("share/applications/org.nervaterm.nervaterm.desktop");

// The keys of the file's [Desktop Entry] group.
QHash<QString, QString> desktopEntryKeys(const QByteArray &file) {
    // Splits at the first '=', so "Exec=a=b" gives the key "Exec" with the value "a=b". Lines
    // without '=' or with nothing before it are skipped.
    QHash<QString, QString> keys;
    bool inEntry = false;
    for (const QByteArray &line : file.split('\n')) {
        // Each group header sets the flag anew, so a key repeated in a later group cannot replace
        // the entry's own.
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (const qsizetype eq = line.indexOf('='); inEntry && eq > 0)
            keys.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return keys;
}

// The first start element is the root. Reading goes on to the end even after it is known, because
// a file broken further down must be refused too; atEnd() also turns true on an error, which ends
// the loop. Empty data has no root and gives false.
bool isSvgDocument(const QByteArray &data) {
    QXmlStreamReader xml(data);
    QString root;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && root.isEmpty())
            root = xml.name().toString();
    return root == QLatin1String("svg") && !xml.hasError();
}
} // namespace

// initTestCase installs once, and the tests then examine that one tree under prefix_. Files the
// programs read or write go to work_ instead, so they never show up in the list of installed
// files.
class TestInstalledPrograms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installsProgramsAndDesktopFiles();
    void programsAnswer_data();
    void programsAnswer();
    void flashimgConverts();
    void manPagesNameEveryOption_data();
    void manPagesNameEveryOption();
    void validatorsAccept_data();
    void validatorsAccept();
    void desktopEntryLeadsToInstalledFiles();

private:
    QTemporaryDir prefix_;
    QTemporaryDir work_;
    QString installed(const QString &relative) const { return prefix_.filePath(relative); }
    Run runInstalled(const QString &program, const QStringList &args) const;
};

// When a check fails here Qt Test runs none of the test functions, so they can rely on a complete
// install.
void TestInstalledPrograms::initTestCase() {
    QVERIFY(prefix_.isValid());
    QVERIFY(work_.isValid());
    const Run r = installtest::run(QStringLiteral(NERVA_CMAKE_COMMAND),
                                   {"--install", NERVA_BUILD_DIR, "--prefix", prefix_.path()});
    QVERIFY2(r.exitCode == 0, describe(r));
}

// Only the installed files can be found: no display, the installed programs first on PATH, a
// working folder of their own.
Run TestInstalledPrograms::runInstalled(const QString &program, const QStringList &args) const {
    // Starts from the full system environment and changes only what matters. The program itself is
    // started by its absolute path; PATH serves whatever it looks up by name, with the installed
    // folder ahead of the system's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("PATH"), installed("bin") + QStringLiteral(":/usr/bin:/bin"));
    return installtest::run(installed("bin/" + program), args, work_.path(), env);
}

void TestInstalledPrograms::installsProgramsAndDesktopFiles() {
    // An unexpected extra file fails this as surely as a missing one, hidden files included.
    QStringList files = installtest::filesBelow(prefix_.path());
    // Joined, so that a failure shows both lists.
    QCOMPARE(files.join('\n'), installtest::expectedFiles().join('\n'));
    for (const QString &file : files)
        if (file.startsWith("bin/"))
            QVERIFY2(QFileInfo(installed(file)).isExecutable(), qPrintable(file));
}

// The out and err columns are regular expressions. \A and \z tie a pattern to the very start and
// end of the output, so "nervaterm 1.2\n" matches the first row but a further line would not, and
// \A\z demands no output at all.
void TestInstalledPrograms::programsAnswer_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // An empty pattern matches every text, so this stream is left unchecked.
    const QString anything;
    QTest::newRow("nervaterm --version")
        << "nervaterm" << QStringList{"--version"} << 0 << R"(\Anervaterm \d+(\.\d+)*\n\z)" << anything;
    QTest::newRow("xmodem-cli without arguments")
        << "xmodem-cli" << QStringList() << 1 << R"(\A\z)" << R"(\nusage: xmodem-cli send\|receive )";
    QTest::newRow("board-load --help") << "board-load" << QStringList{"--help"} << 0 << R"(\Ausage: board-load --port DEVICE)" << anything;
}

void TestInstalledPrograms::programsAnswer() {
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run r = runInstalled(program, args);
    QVERIFY2(r.exitCode == exitCode, describe(r));
    QVERIFY2(QRegularExpression(out).match(QString::fromUtf8(r.out)).hasMatch(), describe(r));
    QVERIFY2(QRegularExpression(err).match(QString::fromUtf8(r.err)).hasMatch(), describe(r));
}

// The file names are relative and resolve in work_, the working folder runInstalled sets. The four
// data bytes come back followed by one erased byte, 0xff, five bytes in all.
void TestInstalledPrograms::flashimgConverts() {
    QVERIFY(testsupport::writeFile(work_.filePath("tiny.hex"),
                                   hexfixture::record(0, 0, "\x01\x02\x03\x04") + hexfixture::endOfFile()));
    const Run r = runInstalled("flashimg", {"0", "1", "tiny.hex", "tiny.bin"});
    QVERIFY2(r.exitCode == 0, describe(r));
    QCOMPARE(testsupport::readFile(work_.filePath("tiny.bin")), QByteArray("\x01\x02\x03\x04\xff"));
}

void TestInstalledPrograms::manPagesNameEveryOption_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("helpArgs"); // what prints its usage
    // A lower bound, so that a usage text in which the pattern finds too few options fails instead
    // of passing with little or nothing to check.
    QTest::addColumn<int>("options");         // how many options the usage lists, at least
    QTest::newRow("nervaterm") << "nervaterm" << QStringList{"--help"} << 7;
    QTest::newRow("flashimg") << "flashimg" << QStringList() << 0; // arguments only, no options
    QTest::newRow("xmodem-cli") << "xmodem-cli" << QStringList{"--help"} << 8;
    QTest::newRow("board-load") << "board-load" << QStringList{"--help"} << 7;
}

void TestInstalledPrograms::manPagesNameEveryOption() {
    QFETCH(QString, program);
    QFETCH(QStringList, helpArgs);
    QFETCH(int, options);
    const Run help = runInstalled(program, helpArgs);
    // A program asked for help ends with 0; one that prints its usage because it got no arguments
    // ends with 1.
    QVERIFY2(help.exitCode == (helpArgs.isEmpty() ? 1 : 0), describe(help));
    const Run page = installtest::run("gzip", {"-dc", installed("share/man/man1/" + program + ".1.gz")});
    QVERIFY2(page.exitCode == 0, describe(page));
    // The page's text without roff's escapes: "\-" is a minus, "\fB" and the like change the font.
    QString text = QString::fromUtf8(page.out);
    // Both steps are needed before options can be searched for: "\fB\-\-port\fR" first becomes
    // "\fB--port\fR" and then "--port".
    text.replace(QLatin1String("\\-"), QLatin1String("-")).remove(QRegularExpression(R"(\\f[BIRP])"));
    QVERIFY2(text.contains(QRegularExpression("^\\.SH NAME\n" + QRegularExpression::escape(program) + " - ",
                                              QRegularExpression::MultilineOption)),
             qPrintable(text.left(300)));
    QStringList listed;
    // The lookbehind keeps hyphens inside words from counting: "board-load" yields nothing, since
    // a letter stands before its hyphen, while " --port DEVICE" yields "--port".
    const QRegularExpression option(R"((?<![\w-])(--?[a-z][a-z0-9-]*))");
    for (auto it = option.globalMatch(QString::fromUtf8(help.out)); it.hasNext();)
        listed << it.next().captured(1);
    // Must come before the count, or an option mentioned twice in the help would count twice
    // towards the minimum.
    listed.removeDuplicates();
    QVERIFY2(listed.size() >= options, qPrintable(listed.join(' ')));
    // The name has to stand alone in the page: "--port-name" does not satisfy a search for
    // "--port", because the lookahead refuses a following hyphen or word character.
    for (const QString &name : listed)
        QVERIFY2(text.contains(QRegularExpression(R"((?<![\w-]))" + QRegularExpression::escape(name) + R"((?![\w-]))")),
                 qPrintable(program + ": " + name));
}

void TestInstalledPrograms::validatorsAccept_data() {
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList{installed(kDesktopEntry)};
    // The whole tree: the metainfo file, and the desktop entry it names as its launchable.
    QTest::newRow("AppStream metadata")
        << "appstreamcli" << QStringList{"validate-tree", "--no-net", prefix_.path()};
}

// A validator that cannot be started fails the test as well, since run then reports -1.
void TestInstalledPrograms::validatorsAccept() {
    QFETCH(QString, validator);
    QFETCH(QStringList, args);
    const Run r = installtest::run(validator, args);
    QVERIFY2(r.exitCode == 0, describe(r));
}

void TestInstalledPrograms::desktopEntryLeadsToInstalledFiles() {
    const QHash<QString, QString> keys = desktopEntryKeys(testsupport::readFile(installed(kDesktopEntry)));
    // Only the command's first word names the program: "prog %F" gives "prog".
    const QString program = keys.value("Exec").section(' ', 0, 0);
    QVERIFY2(QFileInfo(installed("bin/" + program)).isExecutable(), qPrintable(program));

    // The Icon key holds a bare icon name, so the folder and the suffix are added here.
    const QString icon = installed("share/icons/hicolor/scalable/apps/" + keys.value("Icon") + ".svg");
    // readFile sets this while the left side of && is evaluated, so it has to be tested on the
    // right.
    bool read = false;
    QVERIFY2(isSvgDocument(testsupport::readFile(icon, &read)) && read, qPrintable(icon));

    // Such lists usually end with a semicolon; the empty part after it is dropped.
    const QStringList categories = keys.value("Categories").split(';', Qt::SkipEmptyParts);
    QVERIFY2(categories.contains("Development") && categories.contains("Electronics"),
             qPrintable(categories.join(';')));
}

// Creates a QCoreApplication, so the suite itself needs no display either.
QTEST_GUILESS_MAIN(TestInstalledPrograms)
#include "test_installed_programs.moc"
