/*
 * Builds port errors, keeping their text as UTF-8.
 */
#include "comm_error.h"

CommError::CommError(const QString &text) : std::runtime_error(text.toStdString()) {}

CommError CommError::withSystemError(const char *pattern, int error) {
    // qPrintable's temporary bytes live until asprintf has returned.
    return CommError(QString::asprintf(pattern, error, qPrintable(qt_error_string(error))));
}
