#pragma once
// The port box's items: "<none>" first, then the ports, each under its name with what the
// system tells of it (description, maker, serial number) beside the name in the opened list
// and in the box's tooltip. The box itself holds and shows the names only.

#include <QList>
#include <QString>

#include "port_list.h"

class QComboBox;
class QFontMetrics;

// Lets the list show each item's details and the box's tooltip follow its text.
void setUpPortBox(QComboBox *box);
// Fills the box anew; no item is selected afterwards. The list opens wide enough for its
// longest item.
void fillPortBox(QComboBox *box, const QList<comm::PortEntry> &entries);
// Fills the box anew when its ports differ from `entries`, keeping what the box shows: the
// chosen item stays chosen wherever it moves, and a name no longer listed stays as text.
void refillPortBox(QComboBox *box, const QList<comm::PortEntry> &entries);
// Shows `name` in the box: its item where it has one, else the name as text.
void showPortName(QComboBox *box, const QString &name);
// What the box shows of a port's name that is wider than `width`. A stable name (a link in
// the folder of stable names, "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0") shows the most
// that fits of its maker, model and serial number ("FTDI FT232R USB UART A50285BI", then
// "A50285BI"), else the system's name of the node it leads to now ("ttyUSB0"), so that
// adapters differing only in their serial numbers look different; any other name shows its
// device below /dev (or a path's file name) after an ellipsis. What still does not fit is cut
// at its start.
QString shownPortName(const QString &name, const QFontMetrics &metrics, int width);
