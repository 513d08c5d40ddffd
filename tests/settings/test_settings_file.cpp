// Where the settings file lives: beside the executable while the settings can be written
// there, otherwise in the user's configuration folder, which XDG_CONFIG_HOME names.

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "permission_checks.h"
#include "settings_file.h"
#include "test_files.h"

using nerva::SettingsFile;
using nerva::settingsFileFor;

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
    qputenv("XDG_CONFIG_HOME", configDir_->path().toLocal8Bit());
}

void TestSettingsFile::cleanup() {
    QFile::setPermissions(programDir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (QFile::exists(besidePath()))
        QFile::setPermissions(besidePath(), QFile::ReadOwner | QFile::WriteOwner);
    qunsetenv("XDG_CONFIG_HOME");
}

void TestSettingsFile::placeFollowsWhatCanBeWritten_data() {
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QByteArray>("fileThere"); // null: no file
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("beside");
    QTest::newRow("writable folder") << true << QByteArray() << false << true;
    QTest::newRow("writable folder, read-only file (replaced)") << true << QByteArray("[Comms]\n") << false << true;
    QTest::newRow("read-only folder") << false << QByteArray() << false << false;
    QTest::newRow("read-only folder, writable file (written in place)")
        << false << QByteArray("[Comms]\n") << true << true;
    QTest::newRow("read-only folder and file") << false << QByteArray("[Comms]\n") << false << false;
}

void TestSettingsFile::placeFollowsWhatCanBeWritten() {
    QFETCH(bool, folderWritable);
    QFETCH(QByteArray, fileThere);
    QFETCH(bool, fileWritable);
    QFETCH(bool, beside);
    if (!fileThere.isNull()) {
        QVERIFY(testsupport::writeFile(besidePath(), fileThere));
        QVERIFY(QFile::setPermissions(besidePath(), fileWritable ? QFile::ReadOwner | QFile::WriteOwner
                                                                 : QFile::ReadOwner));
    }
    if (!folderWritable)
        QVERIFY(QFile::setPermissions(programDir_->path(), QFile::ReadOwner | QFile::ExeOwner));
    SettingsFile chosen;
    {
        PermissionChecksOn checks;
        if (!folderWritable && QFile(programDir_->filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly))
            QSKIP("permission bits do not bind this process");
        chosen = settingsFileFor(programDir_->path());
    }
    QCOMPARE(chosen.path, beside ? besidePath() : configPath());
    QCOMPARE(chosen.makeFolder, !beside);
    // Finding out made nothing and changed nothing: no probe left, no folder made yet.
    const QStringList expected = fileThere.isNull() ? QStringList() : QStringList{"nerva-com-33.ini"};
    QCOMPARE(QDir(programDir_->path()).entryList(QDir::Files | QDir::Hidden), expected);
    if (!fileThere.isNull())
        QCOMPARE(testsupport::readFile(besidePath()), fileThere);
    QVERIFY(QDir(configDir_->path()).isEmpty());
}

void TestSettingsFile::configFolderFollowsXdgConfigHome() {
    QVERIFY(QFile::setPermissions(programDir_->path(), QFile::ReadOwner | QFile::ExeOwner));
    PermissionChecksOn checks;
    if (QFile(programDir_->filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly))
        QSKIP("permission bits do not bind this process");
    QCOMPARE(settingsFileFor(programDir_->path()).path, configPath());
    qunsetenv("XDG_CONFIG_HOME"); // the usual place then
    QCOMPARE(settingsFileFor(programDir_->path()).path, QDir::homePath() + "/.config/nervaterm/nerva-com-33.ini");
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
