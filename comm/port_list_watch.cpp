#include "port_list_watch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace comm {

namespace {
// udev makes the node first and its links just after; the list is read once they are there.
constexpr int kSettleMs = 200;
} // namespace

PortListWatch::PortListWatch(const QString &byIdFolder, QObject *parent)
    : QObject(parent),
      folders_{QStringLiteral("/dev"), QFileInfo(byIdFolder).absolutePath(), QFileInfo(byIdFolder).absoluteFilePath()},
      watcher_(new QFileSystemWatcher(this)), settle_(new QTimer(this)) {
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, &PortListWatch::changed);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchWhatExists(); // a folder made or removed meanwhile
        settle_->start();
    });
    watchWhatExists();
}

void PortListWatch::watchWhatExists() {
    const QStringList watched = watcher_->directories();
    for (const QString &folder : folders_)
        if (!watched.contains(folder) && QFileInfo(folder).isDir())
            watcher_->addPath(folder);
}

} // namespace comm
