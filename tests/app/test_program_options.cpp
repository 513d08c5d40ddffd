// The command line as the program reads it: what a good one chooses, and the clear error and
// exit status 2 of every other, besides --help and --version.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "program_options.h"
#include "test_files.h"

// Feeds argument lists to parseProgramOptions and checks the ProgramOptions it returns, without
// starting the program. Each test slot runs once per row of its _data partner. The rows fall into
// three outcomes: run set with an empty message, run cleared with exit code 2 and an error, or run
// cleared with exit code 0 and the help or version text. All slots share one temporary folder,
// which initTestCase makes the current directory before the others run, since relative file names
// are resolved against it.
class TestProgramOptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void goodCommandLines_data();
    void goodCommandLines();
    void logCommandLines_data();
    void logCommandLines();
    void badCommandLines_data();
    void badCommandLines();
    void helpAndVersion_data();
    void helpAndVersion();

private:
    // Lives as long as the test object, so the files and folders named in the rows stay resolvable
    // in each slot; it is removed with the object.
    QTemporaryDir dir_;
};

namespace {
// Puts the program name in front, because the parser expects a list like argv, whose first element
// is not an option.
ProgramOptions parse(const QStringList &arguments) {
    return parseProgramOptions(QStringList{QStringLiteral("nervaterm")} + arguments);
}
} // namespace

// Qt Test calls this once before the first test, and a failure here skips the tests that follow.
void TestProgramOptions::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(QDir::setCurrent(dir_.path())); // relative settings files are taken from here
    // Serves both as the existing folder of "sub/mine.ini" and as the folder that is refused when
    // given as the settings file itself.
    QVERIFY(QDir().mkdir(QStringLiteral("sub")));
}

// The port is expected exactly as typed: "ttyUSB0" does not gain a "/dev/" at this stage. Options
// left out give empty strings.
void TestProgramOptions::goodCommandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("baudRate");
    QTest::addColumn<QString>("settingsFile"); // relative to the test's folder
    QTest::newRow("nothing") << QStringList{} << "" << "" << "";
    QTest::newRow("port and rate") << QStringList{"--port", "/dev/pts/7", "--baud", "115200"} << "/dev/pts/7"
                                   << "115200" << "";
    QTest::newRow("with '='") << QStringList{"--port=ttyUSB0", "--baud=5000000"} << "ttyUSB0" << "5000000" << "";
    QTest::newRow("the list's odd rate") << QStringList{"--baud", "232558"} << "" << "232558" << "";
    QTest::newRow("lowest rate") << QStringList{"--baud", "110"} << "" << "110" << "";
    QTest::newRow("port only") << QStringList{"--port", "ttyACM0"} << "ttyACM0" << "" << "";
    QTest::newRow("settings, relative") << QStringList{"--settings", "sub/mine.ini"} << "" << "" << "sub/mine.ini";
    // The file does not exist; only its folder has to, so a first start can name a settings file
    // yet to be written.
    QTest::newRow("settings, a new file here") << QStringList{"--settings", "new.ini"} << "" << "" << "new.ini";
    QTest::newRow("everything") << QStringList{"--settings", "a.ini", "--baud", "9600", "--port", "ttyS0"} << "ttyS0"
                                << "9600" << "a.ini";
}

void TestProgramOptions::goodCommandLines() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, port);
    QFETCH(QString, baudRate);
    QFETCH(QString, settingsFile);
    const ProgramOptions options = parse(arguments);
    QVERIFY2(options.run, qPrintable(options.message));
    QCOMPARE(options.message, QString());
    QCOMPARE(options.startLine.port, port);
    QCOMPARE(options.startLine.baudRate, baudRate);
    // A relative name must come back absolute: "sub/mine.ini" becomes that path below the
    // temporary folder. Without the option the result stays empty and is not turned into the
    // folder's own path.
    QCOMPARE(options.settingsFile, settingsFile.isEmpty() ? QString() : dir_.filePath(settingsFile));
}

// --log and --log-raw fill the same logFile field, and the raw flag tells which one was given.
// Timestamps are independent of it and are kept even when no log is named.
void TestProgramOptions::logCommandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("logFile"); // relative to the test's folder
    QTest::addColumn<bool>("raw");
    QTest::addColumn<bool>("timestamps");
    QTest::newRow("no log") << QStringList{} << "" << false << false;
    QTest::newRow("text log, relative") << QStringList{"--log", "run.log"} << "run.log" << false << false;
    QTest::newRow("raw log") << QStringList{"--log-raw=sub/raw.bin"} << "sub/raw.bin" << true << false;
    QTest::newRow("stamped text log") << QStringList{"--timestamps", "--log", "a.log"} << "a.log" << false << true;
    QTest::newRow("stamps alone, for a log from the menu") << QStringList{"--timestamps"} << "" << false << true;
}

void TestProgramOptions::logCommandLines() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, logFile);
    QFETCH(bool, raw);
    QFETCH(bool, timestamps);
    const ProgramOptions options = parse(arguments);
    QVERIFY2(options.run, qPrintable(options.message));
    QCOMPARE(options.startLine.logFile, logFile.isEmpty() ? QString() : dir_.filePath(logFile));
    QCOMPARE(options.startLine.logRaw, raw);
    QCOMPARE(options.startLine.logTimestamps, timestamps);
}

// The error column holds only the middle of the message; the program name before it and the hint
// after it are the same for each row and are added by the test.
void TestProgramOptions::badCommandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "Unknown option 'frobnicate'.";
    QTest::newRow("unknown short option") << QStringList{"-x"} << "Unknown option 'x'.";
    // A single dash starts a group of one-letter options, so "-platform" is read as eight of them
    // and each is reported. It also shows that Qt's own options are not let through.
    QTest::newRow("Qt's own option") << QStringList{"-platform", "offscreen"} << "Unknown options: p, l, a, t, f, o, r, m.";
    QTest::newRow("argument") << QStringList{"/dev/ttyUSB0"} << "Unexpected argument '/dev/ttyUSB0'.";
    QTest::newRow("port without a device") << QStringList{"--port"} << "Missing value after '--port'.";
    QTest::newRow("empty port") << QStringList{"--port", ""} << "--port names no device.";
    QTest::newRow("baud without a rate") << QStringList{"--port", "ttyS0", "--baud"} << "Missing value after '--baud'.";
    // The whole list is part of the error, so a change to the accepted rates has to be made here
    // too.
    const QString rates = "110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 56000, 57600, 115200, "
                          "128000, 232558, 476190, 1000000, 2000000, 5000000.";
    // A common rate, yet refused: a rate must be in the list, and being a valid number is not
    // enough.
    QTest::newRow("rate not in the list") << QStringList{"--baud", "230400"}
                                          << "--baud '230400' is not a rate of the list: " + rates;
    // 0x1C200 is 115200, which is in the list. It is refused all the same, so the text is what
    // must match, not the value; the blank in " 9600" fails in the same way.
    QTest::newRow("rate in hexadecimal") << QStringList{"--baud", "0x1C200"}
                                         << "--baud '0x1C200' is not a rate of the list: " + rates;
    QTest::newRow("rate with blanks") << QStringList{"--baud", " 9600"}
                                      << "--baud ' 9600' is not a rate of the list: " + rates;
    QTest::newRow("rate not a number") << QStringList{"--baud", "fast"}
                                       << "--baud 'fast' is not a rate of the list: " + rates;
    QTest::newRow("settings without a file") << QStringList{"--settings"} << "Missing value after '--settings'.";
    QTest::newRow("empty settings") << QStringList{"--settings", ""} << "--settings names no file.";
    QTest::newRow("settings is a folder") << QStringList{"--settings", "sub"} << "--settings 'sub' is a folder.";
    // The missing folder is an error and is not created, which the test checks for each row.
    QTest::newRow("settings in a missing folder") << QStringList{"--settings", "gone/mine.ini"}
                                                  << "--settings 'gone/mine.ini': its folder does not exist.";
    QTest::newRow("log without a file") << QStringList{"--log"} << "Missing value after '--log'.";
    QTest::newRow("empty log") << QStringList{"--log-raw", ""} << "--log-raw names no file.";
    QTest::newRow("two logs") << QStringList{"--log", "a.log", "--log-raw", "b.log"}
                              << "--log and --log-raw name one log each; give one of them.";
}

void TestProgramOptions::badCommandLines() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const ProgramOptions options = parse(arguments);
    QVERIFY(!options.run);
    QCOMPARE(options.exitCode, 2);
    // Compared whole. For "-x" this gives "nervaterm: Unknown option 'x'.", a line end, and then
    // the hint line.
    QCOMPARE(options.message, "nervaterm: " + error + "\nTry 'nervaterm --help'.\n");
    QVERIFY(!QFile::exists(dir_.filePath("gone"))); // nothing made for a refused command line
}

// Expects the version text in full, but only the first line of the help.
void TestProgramOptions::helpAndVersion_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("starts");
    const QString version = QStringLiteral("nervaterm " NERVATERM_VERSION "\n");
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
    // Asking for the version wins over a start that would otherwise be valid.
    QTest::newRow("version beside a port") << QStringList{"--port", "ttyS0", "--version"} << version;
    QTest::newRow("--help") << QStringList{"--help"} << "Usage: nervaterm [options]\n";
    QTest::newRow("-h") << QStringList{"-h"} << "Usage: nervaterm [options]\n";
    // Help wins although --version stands first, so the order on the command line does not decide.
    QTest::newRow("help before version") << QStringList{"--version", "--help"} << "Usage: nervaterm [options]\n";
}

void TestProgramOptions::helpAndVersion() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, starts);
    const ProgramOptions options = parse(arguments);
    // run is cleared here as it is for an error; only the exit code of 0 tells a request that was
    // met from a refusal.
    QVERIFY(!options.run);
    QCOMPARE(options.exitCode, 0);
    QVERIFY2(options.message.startsWith(starts), qPrintable(options.message));
    // The help is searched for each option with its value name, so rewording a description does
    // not break the test while dropping an option does.
    if (starts.startsWith("Usage"))
        for (const char *option : {"--port <device>", "--baud <rate>", "--settings <file>", "--log <file>",
                                   "--log-raw <file>", "--timestamps", "-v, --version"})
            QVERIFY2(options.message.contains(QLatin1String(option)), option);
    else
        QCOMPARE(options.message, starts);
}

// Parsing needs no windows, so this main creates a QCoreApplication and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestProgramOptions)
#include "test_program_options.moc"
