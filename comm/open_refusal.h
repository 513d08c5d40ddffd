#pragma once
// The text of a refused open: "Can't open specified device %s (Error %d, %s)" and, where the
// system's error alone would mislead or leave the user guessing, what stands in the way:
//  - another program holds the device's lock file (the error becomes EBUSY, whatever errno
//    QSerialPort left), named with its process when it still runs, or a lock left behind;
//  - another program holds it exclusively (EBUSY from the kernel);
//  - permission denied: the group whose members may open the device, usually dialout.

#include <QString>

namespace comm {

QString openRefusalText(const QString &devicePath, int error);

} // namespace comm
