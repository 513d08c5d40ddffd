#pragma once
// The serial ports the system has, as the port box lists them.
//
// A USB adapter is listed under its stable name, the link udev keeps for it in
// /dev/serial/by-id ("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"), which stays the same
// whichever node (ttyUSB0, ttyUSB1) the adapter gets when it is plugged in again. Other ports
// keep the system's name (ttyS0) or the path given in NERVATERM_PORTS. The folder of stable
// names is NERVATERM_BY_ID_DIR where that is set, so tests can stand links of their own in.

#include <QList>
#include <QString>
#include <QStringList>

namespace comm {

// What the system tells of one serial port (the fields of QSerialPortInfo the list shows).
struct PortRecord {
    QString portName;       // "ttyUSB0"
    QString systemLocation; // "/dev/ttyUSB0"
    QString description;    // "FT232R USB UART"
    QString manufacturer;   // "FTDI"
    QString serialNumber;   // "A50285BI"
};

QList<PortRecord> systemPortRecords();
// Starts reading the system's records on a thread of their own, for the program's start: the
// next systemPortRecords on this thread takes that result instead of reading again. Asking
// the system takes some milliseconds (udev over every tty device), which the building of the
// windows hides.
void readSystemPortRecordsAhead();

// One port of the list.
struct PortEntry {
    QString name;   // what the box holds and the port opens: the stable name where there is one
    QString device; // the device node the name leads to now; empty when it leads nowhere
    QString description, manufacturer, serialNumber;

    // "FT232R USB UART, FTDI, serial number A50285BI"; empty when the system tells nothing.
    QString details() const;
    // The name, then the details where there are any.
    QString listText() const;
    // The name, the device it leads to and each detail on a line of its own.
    QString toolTip() const;
    bool operator==(const PortEntry &) const = default;
};

// The folder of stable names: NERVATERM_BY_ID_DIR, or /dev/serial/by-id.
QString byIdFolder();
// The path a port name opens: a name beginning with "/" is the path itself, any other lies
// in /dev; empty for an empty name.
QString devicePathOf(const QString &name);
// The stable name (a path in `folder`) of the device that `devicePath` leads to now, or an
// empty text when it has none. A path in `folder` is its own stable name.
QString stableNameOf(const QString &devicePath, const QString &folder = byIdFolder());

// Each port once, in the system's order: `records` (under their stable names where they have
// one), then the stable names no record leads to, then `extraNames` not listed yet.
QList<PortEntry> portEntries(const QList<PortRecord> &records, const QString &folder, const QStringList &extraNames);
// The same of this system: its records, its folder of stable names and NERVATERM_PORTS.
QList<PortEntry> systemPortEntries(const QList<PortRecord> &records = systemPortRecords());
// Sorted by name without regard to case, as the port box holds them.
QList<PortEntry> sortedByName(QList<PortEntry> entries);

} // namespace comm
