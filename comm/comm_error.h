#pragma once
// The one error type of the serial port object.
//
// Every failure of an operation is raised as a CommError carrying the text the user sees;
// the window's handler guard turns it into the general error report. Texts that carry a
// system error are built with `withSystemError`, which fills in errno and its description.

#include <QString>
#include <stdexcept>

class CommError : public std::runtime_error {
public:
    explicit CommError(const QString &text);

    QString text() const { return QString::fromUtf8(what()); }

    // `pattern` holds one %d (the error number) and then one %s (its description).
    static CommError withSystemError(const char *pattern, int error);
};
