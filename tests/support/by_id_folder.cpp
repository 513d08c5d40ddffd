/*
 * Points an environment variable at a temporary folder for the object's lifetime and adds or
 * removes symbolic links there. The variable belongs to the whole process, so two such objects
 * must not overlap.
 */
#include "by_id_folder.h"

#include <QDir>
#include <QFile>

namespace testsupport {

ByIdFolder::ByIdFolder() {
    QDir(dir_.path()).mkdir(QStringLiteral("by-id"));
    qputenv("NERVATERM_BY_ID_DIR", path().toLocal8Bit());
}

ByIdFolder::~ByIdFolder() { qunsetenv("NERVATERM_BY_ID_DIR"); }

QString ByIdFolder::path() const { return dir_.filePath(QStringLiteral("by-id")); }

QString ByIdFolder::plug(const QString &name, const QString &device) {
    const QString link = path() + QLatin1Char('/') + name;
    // QFile::link() does not overwrite, so moving a name to another device needs the old link
    // gone.
    QFile::remove(link);
    if (!QFile::link(device, link))
        qFatal("cannot make the link %s", qPrintable(link));
    return link;
}

void ByIdFolder::unplug(const QString &name) { QFile::remove(path() + QLatin1Char('/') + name); }

} // namespace testsupport
