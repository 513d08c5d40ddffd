// The port list: each port once, USB adapters under their stable names with what the system
// tells of them, and the texts the port box shows for them.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "by_id_folder.h"
#include "port_list.h"
#include "pty_pair.h"

using comm::PortEntry;
using comm::PortRecord;
using testsupport::ByIdFolder;
using testsupport::PtyPair;

// A test table keeps its values by meta type, so PortEntry is declared as one before the entry
// column can be added and fetched.
Q_DECLARE_METATYPE(PortEntry)

class TestPortList : public QObject {
    Q_OBJECT
private slots:
    void entryTexts_data();
    void entryTexts();
    void stableNamesStandForTheirDevices();
    void stableNameOfADevice();
    void sortedWithoutRegardToCase();
};

void TestPortList::entryTexts_data() {
    QTest::addColumn<PortEntry>("entry");
    QTest::addColumn<QString>("listText");
    QTest::addColumn<QString>("toolTip");
    const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // The list text joins what is told with commas behind the name and leaves the device out; the
    // tool tip gives the device and puts each part on a line of its own.
    QTest::newRow("adapter with everything")
        << PortEntry{byId, "/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A50285BI"}
        << byId + "  \u2014  FT232R USB UART, FTDI, serial number A50285BI"
        << byId + "\nDevice: /dev/ttyUSB0\nFT232R USB UART\nMaker: FTDI\nSerial number: A50285BI";
    QTest::newRow("maker only") << PortEntry{"ttyACM0", "/dev/ttyACM0", "", "Nerva", ""}
                                << "ttyACM0  \u2014  Nerva"
                                << "ttyACM0\nDevice: /dev/ttyACM0\nMaker: Nerva";
    // With no device the tool tip has no Device line. The serial number is text, so its leading
    // zeros stay.
    QTest::newRow("serial number only") << PortEntry{"ttyACM1", "", "", "", "0042"}
                                        << "ttyACM1  \u2014  serial number 0042"
                                        << "ttyACM1\nSerial number: 0042";
    // Here name and device are the same path, so the tool tip doesn't give it twice, and with
    // nothing to tell the dash goes too.
    QTest::newRow("nothing told") << PortEntry{"/dev/pts/3", "/dev/pts/3", "", "", ""} << "/dev/pts/3"
                                  << "/dev/pts/3";
}

void TestPortList::entryTexts() {
    QFETCH(PortEntry, entry);
    QFETCH(QString, listText);
    QFETCH(QString, toolTip);
    QCOMPARE(entry.listText(), listText);
    QCOMPARE(entry.toolTip(), toolTip);
}

void TestPortList::stableNamesStandForTheirDevices() {
    // Two boards on pseudo-terminals stand in for adapters: one the system describes, one it
    // does not; a third link leads nowhere (its adapter was pulled).
    ByIdFolder byId;
    PtyPair described, bare, extra;
    const QString describedLink = byId.plug("usb-Nerva_Nerva700_NV0042-if00", described.devicePath());
    const QString bareLink = byId.plug("usb-Plain_Board-if00", bare.devicePath());
    byId.plug("usb-Pulled_Adapter-if00", byId.path() + "/../gone");
    // The record's name is the device path without its first five characters, /dev/, so /dev/pts/3
    // gives pts/3. The entry must show the link in place of that name and keep the description,
    // maker and serial number.
    const QList<PortRecord> records{{"ttyS0", "/dev/ttyS0", "", "", ""},
                                    {described.devicePath().mid(5), described.devicePath(), "Nerva700", "Nerva",
                                     "NV0042"}};
    // The list has three traps: a device that is in the records already, one given twice, and one
    // that has a stable name but no record. Each must still come out once.
    const QStringList extras{described.devicePath(), extra.devicePath(), bare.devicePath(), extra.devicePath()};

    const QList<PortEntry> entries = comm::portEntries(records, byId.path(), extras);

    // The order counts, as whole lists are compared: the records in their own order, then the
    // linked device without a record, then the extra one. The dead link gives no entry.
    const QList<PortEntry> expected{
        {"ttyS0", "/dev/ttyS0", "", "", ""},
        {describedLink, described.devicePath(), "Nerva700", "Nerva", "NV0042"},
        {bareLink, bare.devicePath(), "", "", ""},
        {extra.devicePath(), extra.devicePath(), "", "", ""},
    };
    QCOMPARE(entries, expected);
    // This call gets neither the folder nor the extras, so the fourth entry can't be expected and
    // the comparison stops after three.
    QCOMPARE(comm::systemPortEntries(records).mid(0, 3), expected.mid(0, 3)); // NERVATERM_BY_ID_DIR
}

void TestPortList::stableNameOfADevice() {
    ByIdFolder byId;
    PtyPair board, other;
    const QString link = byId.plug("usb-Nerva_Nerva700_NV0042-if00", board.devicePath());
    QCOMPARE(comm::stableNameOf(board.devicePath()), link);
    // A stable name given in place of a node comes back unchanged, so a caller needn't know which
    // of the two it holds.
    QCOMPARE(comm::stableNameOf(link), link);
    // An empty string is the answer for a device that no link leads to.
    QCOMPARE(comm::stableNameOf(other.devicePath()), QString());
    // Plugged in again, the adapter has another node; its stable name follows it.
    byId.plug("usb-Nerva_Nerva700_NV0042-if00", other.devicePath());
    QCOMPARE(comm::stableNameOf(other.devicePath()), link);
    // The link has moved to the other node, so the old one must lose the name even though its
    // pseudo-terminal still exists.
    QCOMPARE(comm::stableNameOf(board.devicePath()), QString());
}

void TestPortList::sortedWithoutRegardToCase() {
    const QList<PortEntry> entries{{"ttyUSB0", {}, {}, {}, {}},
                                   {"COM2", {}, {}, {}, {}},
                                   {"com10", {}, {}, {}, {}},
                                   {"/dev/serial/by-id/usb-B", {}, {}, {}, {}}};
    QStringList names;
    for (const PortEntry &entry : comm::sortedByName(entries))
        names << entry.name;
    // By character codes COM2 would come before com10, as capitals sort first. Without regard to
    // case the first difference is 1 against 2, so com10 leads; digits are compared one by one,
    // not as numbers.
    QCOMPARE(names, QStringList({"/dev/serial/by-id/usb-B", "com10", "COM2", "ttyUSB0"}));
}

QTEST_GUILESS_MAIN(TestPortList)
#include "test_port_list.moc"
