#pragma once
// A small XModem-G peer of its own, independent of the engine, for the far side of a
// pseudo-terminal; it runs on a thread of its own, blocking on the line.
//   sender:   waits for "G", streams 1K CRC blocks without waiting, then EOT until ACKed
//   receiver: sends "G", takes blocks as they come, ACKs only the EOT

#include <QByteArray>

namespace xmtest {

// True when the receiver acknowledged the end of file.
bool streamFile(int fd, const QByteArray &data);

// The data of every block received, or an empty array with `ok` false on a line error.
QByteArray receiveStream(int fd, bool &ok);

} // namespace xmtest
