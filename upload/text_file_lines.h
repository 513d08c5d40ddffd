#pragma once
// The lines of a text file for the text upload: the file is read whole; a line ends at CR,
// LF or CR LF (not part of the line); a last line without a line end is a line; a NUL ends
// the text.

#include <QByteArrayList>
#include <QString>

namespace upload {

// Throws std::runtime_error "Cannot open file "<path>". <reason>" when it cannot be read.
QByteArrayList readTextFileLines(const QString &path);

// The lines of a text already read.
QByteArrayList splitTextLines(const QByteArray &text);

// The key a file type is matched by: the last three characters of the extension (from the
// last full stop on, unless a folder separator or drive colon follows it), capitals for a-z.
QByteArray fileTypeKey(const QString &path);
// The same key of a pattern of the per-file-type table ("*.tcb" and "tcb" give "TCB").
QByteArray patternKey(const QString &pattern);

} // namespace upload
