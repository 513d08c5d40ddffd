#pragma once
// The program's command line, read before any window (or display) is needed:
//   --port DEVICE   open this port at start, in place of the stored one
//   --baud N        use this rate of the baud rate box at start, in place of the stored one
//   --settings FILE keep the settings in FILE for this run
//   --ansi          the ANSI terminal mode on at start
//   --log FILE, --log-raw FILE   log to FILE from the start (text or raw, appending)
//   --timestamps    the log's lines stamped with the date and time
//   -h, --help / -v, --version
// Qt's own options are not taken; its environment variables do their work.

#include <QString>
#include <QStringList>

#include "start_line.h"

struct ProgramOptions {
    // False: no window is made; `message` goes to standard output for exit code 0 (the help,
    // the version) and to standard error otherwise (an unusable command line, exit code 2).
    bool run = true;
    int exitCode = 0;
    QString message;

    QString settingsFile; // absolute; empty when not given
    StartLine startLine;
};

// `arguments` as the program got them, its own name first.
ProgramOptions parseProgramOptions(const QStringList &arguments);
