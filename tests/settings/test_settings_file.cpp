// Where the settings file lives: beside the executable where a file is there already or the
// folder is the build's, while the settings can be written there; otherwise (an installed
// program above all) in the user's configuration folder, which XDG_CONFIG_HOME names.

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "permission_checks.h"
#include "settings_file.h"
#include "test_files.h"

using settings::SettingsFile;
using settings::settingsFileFor;

// One temporary folder plays the executable's folder and another the user's configuration folder.
// The tests change permissions and the process environment, so init() and cleanup() bracket every
// row.
class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void placeFollowsWhatCanBeWritten_data();
    void placeFollowsWhatCanBeWritten();
    void configFolderFollowsXdgConfigHome();

private:
    QString besidePath() const { return programDir_->filePath(QStringLiteral("nerva-com-33.ini")); }
    QString configPath() const { return configDir_->filePath(QStringLiteral("nervaterm/nerva-com-33.ini")); }

    std::unique_ptr<QTemporaryDir> programDir_;
    std::unique_ptr<QTemporaryDir> configDir_;
};

void TestSettingsFile::init() {
    programDir_ = std::make_unique<QTemporaryDir>();
    configDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(programDir_->isValid() && configDir_->isValid());
    // Set before any call to settingsFileFor(), so that the choice falls inside the test's own
    // folder and not the real home.
    qputenv("XDG_CONFIG_HOME", configDir_->path().toLocal8Bit());
}

// Qt Test calls this after each row, also when the row failed or was skipped. Without write
// permission back on the folder, QTemporaryDir could not delete what it holds.
void TestSettingsFile::cleanup() {
    QFile::setPermissions(programDir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (QFile::exists(besidePath()))
        QFile::setPermissions(besidePath(), QFile::ReadOwner | QFile::WriteOwner);
    qunsetenv("XDG_CONFIG_HOME");
}

void TestSettingsFile::placeFollowsWhatCanBeWritten_data() {
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("buildFolder"); // the build's mark beside the executable
    QTest::addColumn<QByteArray>("fileThere"); // null: no file
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("beside");
    // Default-constructed, hence null, which is how a row says that there is no file. The test
    // must ask isNull(), as isEmpty() would also be true for a file with no content.
    const QByteArray none;
    const QByteArray file("[Comms]\n");
    // An installed program in a folder the user may write (root's /usr/bin) leaves nothing there.
    QTest::newRow("writable folder") << true << false << none << false << false;
    QTest::newRow("writable build folder") << true << true << none << false << true;
    // Replacing a file takes write permission on its folder, not on the file itself, so this place
    // still works.
    QTest::newRow("writable folder, read-only file (replaced)") << true << false << file << false << true;
    QTest::newRow("writable folder, writable file") << true << false << file << true << true;
    QTest::newRow("read-only folder") << false << false << none << false << false;
    // The build's mark does not help where nothing can be written.
    QTest::newRow("read-only build folder") << false << true << none << false << false;
    QTest::newRow("read-only folder, writable file (written in place)") << false << false << file << true << true;
    QTest::newRow("read-only folder and file") << false << false << file << false << false;
}

void TestSettingsFile::placeFollowsWhatCanBeWritten() {
    QFETCH(bool, folderWritable);
    QFETCH(bool, buildFolder);
    QFETCH(QByteArray, fileThere);
    QFETCH(bool, fileWritable);
    QFETCH(bool, beside);
    // No row has both the mark and the settings file, so the order of this list does not matter
    // yet. A row with both would have to list them in the order entryList() sorts them.
    QStringList expected; // what the folder holds before and after
    if (buildFolder) {
        QVERIFY(testsupport::writeFile(programDir_->filePath(NERVATERM_BUILD_FOLDER_MARKER), {}));
        expected << NERVATERM_BUILD_FOLDER_MARKER;
    }
    if (!fileThere.isNull()) {
        QVERIFY(testsupport::writeFile(besidePath(), fileThere));
        QVERIFY(QFile::setPermissions(besidePath(), fileWritable ? QFile::ReadOwner | QFile::WriteOwner
                                                                 : QFile::ReadOwner));
        expected << "nerva-com-33.ini";
    }
    // Comes last, because the files above could not be created in a read-only folder.
    if (!folderWritable)
        QVERIFY(QFile::setPermissions(programDir_->path(), QFile::ReadOwner | QFile::ExeOwner));
    SettingsFile chosen;
    {
        PermissionChecksOn checks;
        // The probe is tried only where it ought to fail. In a writable folder it would create a
        // file and spoil the listing compared below.
        if (!folderWritable && QFile(programDir_->filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly))
            QSKIP("permission bits do not bind this process");
        chosen = settingsFileFor(programDir_->path());
    }
    QCOMPARE(chosen.path, beside ? besidePath() : configPath());
    // Only the configuration folder may have to be made; the executable's folder is there already.
    QCOMPARE(chosen.makeFolder, !beside);
    // Finding out made nothing and changed nothing: no probe left, no folder made yet.
    QCOMPARE(QDir(programDir_->path()).entryList(QDir::Files | QDir::Hidden), expected);
    if (!fileThere.isNull())
        QCOMPARE(testsupport::readFile(besidePath()), fileThere);
    // Even when the configuration folder is chosen, its `nervaterm` subfolder is not made at this
    // point; `makeFolder` leaves that to the first write.
    QVERIFY(QDir(configDir_->path()).isEmpty());
}

void TestSettingsFile::configFolderFollowsXdgConfigHome() {
    // A read-only folder without a file rules out the place beside the executable, so both calls
    // below have to give the configuration path.
    QVERIFY(QFile::setPermissions(programDir_->path(), QFile::ReadOwner | QFile::ExeOwner));
    PermissionChecksOn checks;
    if (QFile(programDir_->filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly))
        QSKIP("permission bits do not bind this process");
    QCOMPARE(settingsFileFor(programDir_->path()).path, configPath());
    // Only the path is compared from here on, and the test writes nothing to the real home folder.
    qunsetenv("XDG_CONFIG_HOME"); // the usual place then
    QCOMPARE(settingsFileFor(programDir_->path()).path, QDir::homePath() + "/.config/nervaterm/nerva-com-33.ini");
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
