#pragma once
// The command a text upload sends before the file, chosen by the file's type from the text
// transfer table's rows.

#include <QByteArray>
#include <QList>
#include <QString>

namespace upload {

struct FileTypeRow {
    QString pattern; // "*.bas" or "bas"
    QString command;
    QString waitMs;  // as typed; a number in any notation the settings accept
};

struct FileTypeCommand {
    QByteArray command; // empty: none
    int waitMs = 0;     // how long the board gets for it before the first line
};

// The last row whose pattern names the file's type wins; a command of one character or none
// is not sent, but its wait still holds.
FileTypeCommand fileTypeCommandFor(const QString &path, const QList<FileTypeRow> &rows);

} // namespace upload
