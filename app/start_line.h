#pragma once
// The port and baud rate the command line chose for the start, in place of the stored ones.
// Empty means not given.

#include <QString>

struct StartLine {
    QString port;     // a name of the port box, or a device path: the port is opened at start
    QString baudRate; // a text of the baud rate box
};
