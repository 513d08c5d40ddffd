// The settings file on disk: typed reads with defaults, writes that keep every other line,
// and writes that fail without harming the file.

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "ini_file.h"
#include "permission_checks.h"
#include "test_files.h"

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace settings;
using testsupport::readFile;
using testsupport::writeFile;

// Qt Test runs init() before each test function and before each row of a `_data` function, so
// every case starts in an empty folder of its own and may damage the file or the permissions
// there. A `_data` function supplies the rows for the test of the same name, which fetches them
// with QFETCH.
class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void missingFileGivesEveryDefault();
    void readString_data();
    void readString();
    void readInteger_data();
    void readInteger();
    void readBool_data();
    void readBool();
    void writesKeepEveryOtherLine_data();
    void writesKeepEveryOtherLine();
    void writesCreateMissingFile();
    void unwritableFolderAndFileKeepOldFile();
    void readOnlyFolderWritableFileWrittenInPlace();
    void missingFolderFails();
    void missingFoldersMadeWhenAsked();
    void writeCutShortKeepsOldFile();
    void unreadableFileIsNotReplaced();

private:
    // Follows `dir_`, so it may be called only once init() has run. It merely builds the name; a
    // test that wants a file there writes it first.
    QString iniPath() const { return dir_->filePath("nerva-com-33.ini"); }
    void expectWriteError(IniFile &ini);

    // Held by pointer so that init() can swap in a new folder. Destroying the old one deletes its
    // contents, which works only if the test has given the folder its write permission back.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestIniFile::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Tries a write that needs more room than the file has now, so that a size limit stops it too.
void TestIniFile::expectWriteError(IniFile &ini) {
    try {
        ini.writeString("Comms", "Baud", QByteArray(10000, '7'));
        // QFAIL leaves this helper only, not the test that called it. The caller goes on to its
        // own checks of the file, with the test already marked as failed.
        QFAIL("no error raised");
    } catch (const IniWriteError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), "Unable to write to " + iniPath());
    }
}

void TestIniFile::missingFileGivesEveryDefault() {
    // The object is const, so all three reads have to work without changing it.
    const IniFile ini(iniPath());
    QCOMPARE(ini.readString("Window", "Font", "Fixedsys"), QByteArray("Fixedsys"));
    QCOMPARE(ini.readString("File", "LastFile", ""), QByteArray());
    QCOMPARE(ini.readInteger("Window", "Colour", 10485760), 10485760);
    QCOMPARE(ini.readInteger("Comms", "Baud", 6), 6);
    // One read defaults to true and the next to false, so a fixed answer could not pass both.
    QCOMPARE(ini.readBool("Transfer", "chEolChar", true), true);
    QCOMPARE(ini.readBool("Comms", "HWFlow", false), false);
    QVERIFY(!QFile::exists(iniPath())); // reading creates nothing
}

void TestIniFile::readString_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("as stored") << QByteArray("Font=Courier New") << QByteArray("Courier New");
    QTest::newRow("blanks around dropped") << QByteArray("Font =   Courier New   ") << QByteArray("Courier New");
    QTest::newRow("key in other case") << QByteArray("FONT=Courier") << QByteArray("Courier");
    // A key that is there with nothing after the `=` counts as an empty string. The default
    // "Fixedsys" is for a missing key only.
    QTest::newRow("empty value") << QByteArray("Font=") << QByteArray();
    // At most 2047 bytes of a value come back: of the 3000 stored, the last 953 are dropped
    // without an error.
    QTest::newRow("long value cut") << "Font=" + QByteArray(3000, 'f') << QByteArray(2047, 'f');
    // "Fonts" begins with "Font", so matching by prefix would wrongly return Courier here.
    QTest::newRow("missing key gives default") << QByteArray("Fonts=Courier") << QByteArray("Fixedsys");
}

void TestIniFile::readString() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    // The section is stored as `[window]` but asked for as "Window", so every row also relies on
    // section names matching in any case.
    QVERIFY(writeFile(iniPath(), "[window]\n" + line + "\n"));
    QCOMPARE(IniFile(iniPath()).readString("Window", "Font", "Fixedsys"), expected);
}

void TestIniFile::readInteger_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << QByteArray("Colour=16711680") << 16711680;
    QTest::newRow("0x") << QByteArray("Colour=0xFF") << 255;
    QTest::newRow("dollar") << QByteArray("Colour=$FF") << 255;
    // Blanks after the number do no harm in a file, although toInteger() itself refuses "12 " as
    // its own test shows.
    QTest::newRow("blanks around") << QByteArray("Colour =   $FF  ") << 255;
    QTest::newRow("negative") << QByteArray("Colour=-1") << -1;
    QTest::newRow("not a number gives default") << QByteArray("Colour=red") << 10485760;
    QTest::newRow("empty gives default") << QByteArray("Colour=") << 10485760;
    // $FFFFFFFF is 4294967295, above the highest int 2147483647. It must give the default and not
    // wrap round to -1.
    QTest::newRow("past 32 bits gives default") << QByteArray("Colour=$FFFFFFFF") << 10485760;
    // The whole value has to be a number. Text after a semicolon on the same line is not dropped
    // as a comment, so the leading 255 is not used.
    QTest::newRow("trailing junk gives default") << QByteArray("Colour=255 ; red") << 10485760;
    QTest::newRow("missing key gives default") << QByteArray("Color=255") << 10485760;
}

void TestIniFile::readInteger() {
    QFETCH(QByteArray, line);
    QFETCH(int, expected);
    QVERIFY(writeFile(iniPath(), "[Window]\n" + line + "\n"));
    // The default, 10485760, differs from every number the valid rows expect, so a valid value
    // that fell back to it would be noticed.
    QCOMPARE(IniFile(iniPath()).readInteger("Window", "Colour", 10485760), expected);
}

void TestIniFile::readBool_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("defaultValue");
    QTest::addColumn<bool>("expected");
    // In the numeric rows the default is the opposite of the expected result, which proves that
    // the stored value was used. Any number other than zero is true, including 2 and -1.
    QTest::newRow("1") << QByteArray("HWFlow=1") << false << true;
    QTest::newRow("0") << QByteArray("HWFlow=0") << true << false;
    QTest::newRow("2") << QByteArray("HWFlow=2") << false << true;
    QTest::newRow("-1") << QByteArray("HWFlow=-1") << false << true;
    QTest::newRow("hex zero") << QByteArray("HWFlow=$0") << true << false;
    QTest::newRow("blanks around") << QByteArray("HWFlow =  0 ") << true << false;
    // Words are not understood as booleans. The same "yes" is read with both defaults to show that
    // the default comes back, not a fixed false.
    QTest::newRow("yes gives default false") << QByteArray("HWFlow=yes") << false << false;
    QTest::newRow("yes gives default true") << QByteArray("HWFlow=yes") << true << true;
    QTest::newRow("true gives default false") << QByteArray("HWFlow=true") << false << false;
    QTest::newRow("empty gives default") << QByteArray("HWFlow=") << true << true;
    QTest::newRow("missing key gives default") << QByteArray("Echo=1") << false << false;
}

void TestIniFile::readBool() {
    QFETCH(QByteArray, line);
    QFETCH(bool, defaultValue);
    QFETCH(bool, expected);
    QVERIFY(writeFile(iniPath(), "[Comms]\n" + line + "\n"));
    QCOMPARE(IniFile(iniPath()).readBool("Comms", "HWFlow", defaultValue), expected);
}

void TestIniFile::writesKeepEveryOtherLine_data() {
    // Comments, blank lines, odd spacing, names in other cases, an unknown section holding a
    // key of the same name and an unknown key: only the written values may change.
    const QByteArray before = "; nervaterm settings, edited by hand\n"
                              "[date]\n"
                              "LastUpdate=01.02.2024 10:00:00\n"
                              "\n"
                              "[COMMS]\n"
                              "   Baud  =  6   \n"
                              "port=1\n"
                              "; 9600 is position 6\n"
                              "StopBits=2\n"
                              "Unknown = keep me \n"
                              "\n"
                              "  [ Plugins ]\n"
                              "Baud=999\n"
                              "colour = red\n"
                              "\n"
                              "[window]\n"
                              "Font=Fixedsys\n"
                              "Colour=$A00000\n";
    // A changed value keeps the blanks around it and the spelling of its key: "   Baud  =  6   "
    // becomes "   Baud  =  19   ", and `port` stays in lower case. The new HWFlow goes after the
    // last filled line of its section, ahead of the blank line. A section not yet there is added
    // at the end, with no blank line before it.
    const QByteArray after = "; nervaterm settings, edited by hand\n"
                             "[date]\n"
                             "LastUpdate=01.02.2024 10:00:00\n"
                             "\n"
                             "[COMMS]\n"
                             "   Baud  =  19   \n"
                             "port=3\n"
                             "; 9600 is position 6\n"
                             "StopBits=2\n"
                             "Unknown = keep me \n"
                             "HWFlow=1\n"
                             "\n"
                             "  [ Plugins ]\n"
                             "Baud=999\n"
                             "colour = red\n"
                             "\n"
                             "[window]\n"
                             "Font=Fixedsys\n"
                             "Colour=255\n"
                             "[Form]\n"
                             "heightTERM=500\n";
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("LF") << before << after;
    // The lines that are added, such as HWFlow=1 and [Form], must take the line ending the file
    // already uses. The copies are needed because replace() changes the array it is called on.
    QTest::newRow("CR LF") << QByteArray(before).replace("\n", "\r\n") << QByteArray(after).replace("\n", "\r\n");
}

void TestIniFile::writesKeepEveryOtherLine() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QVERIFY(writeFile(iniPath(), before));
    IniFile ini(iniPath());
    ini.writeInteger("Comms", "Baud", 19);
    ini.writeInteger("Comms", "Port", 3);
    ini.writeBool("Comms", "HWFlow", true);
    ini.writeInteger("Window", "Colour", 255);
    ini.writeInteger("Form", "heightTERM", 500);
    // Compared byte for byte after all five writes, so a stray blank or a changed line ending
    // fails too.
    QCOMPARE(readFile(iniPath()), after);
    // `[ Plugins ]` is found without the blanks inside its brackets, and its own Baud is untouched
    // by the write to Comms.
    QCOMPARE(ini.readInteger("Plugins", "Baud", 0), 999);
    // Written as heightTERM and read as HeightTERM: 500 comes back and not the default 436, so key
    // case does not matter for a key just added either.
    QCOMPARE(ini.readInteger("Form", "HeightTERM", 436), 500);
}

void TestIniFile::writesCreateMissingFile() {
    IniFile ini(iniPath());
    ini.writeInteger("Comms", "Baud", -5);
    ini.writeInteger("Comms", "Port", 2147483647);
    ini.writeBool("Comms", "HWFlow", true);
    ini.writeBool("Comms", "Echo", false);
    ini.writeString("Window", "Font", "Courier New");
    // Sections and keys stand in the order they were first written, and booleans are stored as 1
    // and 0.
    QCOMPARE(readFile(iniPath()), QByteArray("[Comms]\nBaud=-5\nPort=2147483647\nHWFlow=1\nEcho=0\n"
                                             "[Window]\nFont=Courier New\n"));
    // The same object sees its own writes. Each default here differs from the stored value, so
    // falling back would show.
    QCOMPARE(ini.readInteger("Comms", "Baud", 0), -5);
    QCOMPARE(ini.readBool("Comms", "HWFlow", false), true);
    QCOMPARE(ini.readBool("Comms", "Echo", true), false);
}

void TestIniFile::unwritableFolderAndFileKeepOldFile() {
    const QByteArray old = "[Comms]\nBaud=6\n";
    QVERIFY(writeFile(iniPath(), old));
    const QFile::Permissions folderPermissions = QFile::permissions(dir_->path());
    QVERIFY(QFile::setPermissions(iniPath(), QFile::ReadOwner));
    // Without write permission on the folder no file can be created, renamed or removed in it. The
    // execute bit stays, or the file inside could not be reached at all.
    QVERIFY(QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::ExeOwner));
    {
        // Runs on every way out of the block, including the return inside QSKIP or a failed check.
        // Without it the temporary folder could not be emptied afterwards.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(dir_->path(), folderPermissions);
            QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
        });
        PermissionChecksOn checks;
        // If a new file can be created here after all, the process is not held by permission bits
        // (root, for instance), and the write below would succeed and prove nothing.
        if (QFile(dir_->filePath("probe")).open(QIODevice::WriteOnly))
            QSKIP("permission bits do not bind this process");
        IniFile ini(iniPath());
        expectWriteError(ini);
    }
    QCOMPARE(readFile(iniPath()), old);
    // Hidden files are listed as well, so a temporary file left behind under a dotted name would
    // be found.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"nerva-com-33.ini"});
}

void TestIniFile::readOnlyFolderWritableFileWrittenInPlace() {
    // No temporary file can go beside it, so the new text goes into the file itself.
    QVERIFY(writeFile(iniPath(), "; kept\n[Comms]\nBaud=6\n"));
    const QFile::Permissions folderPermissions = QFile::permissions(dir_->path());
    // Only the folder is closed. The file keeps its write permission, which is enough to change
    // its content but not to put another file in its place.
    QVERIFY(QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::ExeOwner));
    {
        const auto restore = qScopeGuard([&] { QFile::setPermissions(dir_->path(), folderPermissions); });
        PermissionChecksOn checks;
        if (QFile(dir_->filePath("probe")).open(QIODevice::WriteOnly))
            QSKIP("permission bits do not bind this process");
        IniFile ini(iniPath());
        ini.writeInteger("Comms", "Baud", 13);
        // The second write adds a section to the text left by the first, so writing in place has
        // to cope with a changed value and with a growing file.
        ini.writeString("Window", "Font", "Courier New");
    }
    QCOMPARE(readFile(iniPath()), QByteArray("; kept\n[Comms]\nBaud=13\n[Window]\nFont=Courier New\n"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"nerva-com-33.ini"});
}

void TestIniFile::missingFolderFails() {
    // Building the object for a path whose folder is missing raises nothing; the error comes with
    // the first write.
    IniFile ini(dir_->filePath("gone/nerva-com-33.ini"));
    try {
        ini.writeBool("XModem", "ChkOnOpen", true);
        QFAIL("no error raised");
    } catch (const IniWriteError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), "Unable to write to " + ini.path());
    }
    // A failed write must not leave the folder behind either.
    QVERIFY(!QFile::exists(dir_->filePath("gone")));
}

void TestIniFile::missingFoldersMadeWhenAsked() {
    // The user's configuration folder, and the folder above it, may not be there yet.
    const QString path = dir_->filePath("config/nervaterm/nerva-com-33.ini");
    // The `true` is the permission to make folders. With a plain path, as in missingFolderFails(),
    // the same write raises an error. Two levels are missing here, so making only the last one
    // would not do.
    IniFile ini(settings::SettingsFile{path, true});
    ini.writeBool("XModem", "ChkOnOpen", true);
    ini.writeString("XModem", "FileName", "a.bin");
    QCOMPARE(readFile(path), QByteArray("[XModem]\nChkOnOpen=1\nFileName=a.bin\n"));
    QCOMPARE(QDir(dir_->filePath("config/nervaterm")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"nerva-com-33.ini"});
}

void TestIniFile::writeCutShortKeepsOldFile() {
    // The file size limit stops the write half-way, as a full disk would.
    const QByteArray old = "[Comms]\nBaud=6\n";
    QVERIFY(writeFile(iniPath(), old));
    {
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an ordinary error that the code under test can report.
        const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        // The limit goes back before the signal handling does, so there is no moment when a small
        // limit could kill the process.
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, savedHandler);
        });
        rlimit small = saved;
        // Only the soft limit is lowered, since a process may raise that again up to the hard one
        // without privileges. 4096 lies between the 15 bytes of the old file and the 10000-byte
        // value that expectWriteError() writes.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        IniFile ini(iniPath());
        expectWriteError(ini);
    }
    QCOMPARE(readFile(iniPath()), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"nerva-com-33.ini"});
}

void TestIniFile::unreadableFileIsNotReplaced() {
    const QByteArray old = "[Comms]\nBaud=19\nPort=3\n";
    QVERIFY(writeFile(iniPath(), old));
    // The file can be written but not read, and its folder stays writable, so nothing but the
    // failed read stands in the way of replacing it.
    QVERIFY(QFile::setPermissions(iniPath(), QFile::WriteOwner));
    {
        // Also gives back the read permission that the comparison after the block needs.
        const auto restore =
            qScopeGuard([&] { QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner); });
        PermissionChecksOn checks;
        if (QFile(iniPath()).open(QIODevice::ReadOnly))
            QSKIP("permission bits do not bind this process");
        IniFile ini(iniPath());
        // An unreadable file reads like a missing one: the default 6 comes back, not the stored
        // 19.
        QCOMPARE(ini.readInteger("Comms", "Baud", 6), 6);
        // A write that went ahead without the old text would lose Port=3, so it has to fail.
        expectWriteError(ini);
    }
    QCOMPARE(readFile(iniPath()), old);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
