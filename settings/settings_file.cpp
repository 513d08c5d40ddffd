#include "settings_file.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace settings {

namespace {
const QString kFileName = QStringLiteral("nerva-com-33.ini");

bool writable(const QString &folder, const QString &path) {
    if (QFile::exists(path)) {
        // Opened for appending, so that nothing in it changes.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            return true;
    }
    // Permission bits, read-only mounts and immutable folders all show in a file made there.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".nervaterm-probe-XXXXXX")));
    return probe.open();
}
} // namespace

SettingsFile settingsFileFor(const QString &programFolder) {
    const QDir folder(programFolder);
    const QString beside = folder.filePath(kFileName);
    const bool keptBeside =
        QFile::exists(beside) || QFile::exists(folder.filePath(QStringLiteral(NERVATERM_BUILD_FOLDER_MARKER)));
    if (keptBeside && writable(programFolder, beside))
        return {beside, false};
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return {QDir(config).filePath(QStringLiteral("nervaterm/") + kFileName), true};
}

} // namespace settings
