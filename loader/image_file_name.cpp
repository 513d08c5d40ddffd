/*
 * Derives two values from the image: its file name and its size letter.
 */
#include "image_file_name.h"

namespace loader {

QString imageFileNameFor(const QString &hexFile) {
    const QString hex = QStringLiteral(".hex");
    if (!hexFile.contains(hex))
        return hexFile + QStringLiteral(".bin");
    QString image = hexFile;
    return image.replace(hex, QStringLiteral(".bin"));
}

// The bounds are inclusive: 30000 bytes gives 'a', 30001 gives 'b'.
char sizeClassLetter(qint64 size) {
    if (size <= 30000)
        return 'a';
    if (size <= 90000)
        return 'b';
    if (size <= 220000)
        return 'c';
    return 'd';
}

} // namespace loader
