#pragma once
// Tells when adapters may have come or gone: it watches /dev, the folder of stable names and
// the folder that holds it (udev makes and removes the folder itself with the first and last
// adapter). A burst of changes, as one plug-in brings, is told once, a moment after it ends.

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace comm {

class PortListWatch : public QObject {
    Q_OBJECT
public:
    explicit PortListWatch(const QString &byIdFolder, QObject *parent = nullptr);

signals:
    void changed();

private:
    void watchWhatExists();

    const QStringList folders_;
    QFileSystemWatcher *watcher_;
    QTimer *settle_;
};

} // namespace comm
