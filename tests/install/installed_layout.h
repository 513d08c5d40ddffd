#pragma once
// What an install puts below its prefix, and the means to look at an install: run a
// command to its end, list the files of a tree.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace installtest {

// The files below the prefix, relative to it, sorted.
QStringList expectedFiles();

// Every regular file below `root`, relative to it, sorted.
QStringList filesBelow(const QString &root);

struct Run {
    int exitCode = -1; // -1 as well when the command did not start or did not end normally
    QByteArray out;
    QByteArray err;
};

Run run(const QString &program, const QStringList &args, const QString &workDir = {},
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// A run's output, for the message of a failed check.
QByteArray describe(const Run &r);

} // namespace installtest
