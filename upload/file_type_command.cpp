/*
 * Picks a table row by comparing short type keys; with no match the command is empty and the wait
 * 0.
 */
#include "file_type_command.h"

#include "integer_conversion.h"
#include "text_file_lines.h"

namespace upload {

FileTypeCommand fileTypeCommandFor(const QString &path, const QList<FileTypeRow> &rows) {
    const QByteArray key = fileTypeKey(path);
    FileTypeCommand chosen;
    for (const FileTypeRow &row : rows) {
        // There is no break, so a later match replaces both command and wait.
        if (patternKey(row.pattern) == key) {
            chosen.command = row.command.toLocal8Bit();
            chosen.waitMs = settings::toInteger(row.waitMs);
        }
    }
    if (chosen.command.size() <= 1)
        chosen.command.clear();
    return chosen;
}

} // namespace upload
