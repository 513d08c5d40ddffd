#pragma once
// Which of QSerialPort's read and resource errors leave the line as it was.
//
// A notification can come late: its bytes already taken another way (a direct read, a flush
// of the input) or the driver's buffer full again by the time the write is tried. Qt then
// reports a read that found nothing as a read error, and a write the driver refused for now
// (EAGAIN) as a resource error, on a device that is still there. A device that went away
// (a pulled adapter, a pseudo-terminal whose peer closed) has hung up its descriptor.

#include <QSerialPort>

namespace comm {

// The descriptor reports a hang-up or an error (or is no longer open).
bool hasHungUp(int descriptor);

// `cause` is errno as the error was reported.
bool isPassingPortError(QSerialPort::SerialPortError error, int cause, int descriptor);

} // namespace comm
