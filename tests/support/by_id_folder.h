#pragma once
// A folder of stable port names of the test's own, standing in for /dev/serial/by-id: it is
// made known through NERVATERM_BY_ID_DIR while the object lives. A link in it is what udev
// makes for a plugged adapter; removing it is what udev does when the adapter is pulled.

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class ByIdFolder {
public:
    ByIdFolder();
    ~ByIdFolder();
    ByIdFolder(const ByIdFolder &) = delete;
    ByIdFolder &operator=(const ByIdFolder &) = delete;

    QString path() const;
    // Makes (or moves) the link `name` to `device`; returns the link's path.
    QString plug(const QString &name, const QString &device);
    void unplug(const QString &name);

private:
    QTemporaryDir dir_;
};

} // namespace testsupport
