#pragma once
// The port, baud rate and display mode the command line chose for the start, in place of the
// stored ones. Empty (or false) means not given.

#include <QString>

struct StartLine {
    QString port;     // a name of the port box, or a device path: the port is opened at start
    QString baudRate; // a text of the baud rate box
    bool ansiTerminal = false; // the ANSI terminal mode on
    QString logFile = {};      // absolute: a log started at start, appending
    bool logRaw = false;       // in the raw format, not the text format
    bool logTimestamps = false; // the log's lines stamped with the date and time
};
