// The main window's port list: adapters under their stable names with what the system tells
// of them, and the list following adapters plugged in and out without disturbing what the
// user chose or is typing, and without reopening the port.

#include <QAbstractItemView>
#include <QAction>
#include <QImage>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "by_id_folder.h"
#include "port_box.h"
#include "terminal_view.h"
#include "test_files.h"
#include "fake_device.h"
#include "nerva_com.h"
#include "pty_pair.h"
#include "va_comm.h"
#include "window_fixture.h"

using comm::PortEntry;
using comm::PortRecord;
using testsupport::ByIdFolder;
using testsupport::PtyPair;
using windowtest::Windows;

namespace {
constexpr int kLongWait = 60000;

bool listed(const QComboBox *box, const QString &name) {
    return box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
}

// A window over a fake line whose port list is made from the test's own records and links.
struct Rig {
    ByIdFolder byId;
    PtyPair first, second;
    QList<PortRecord> records{{first.devicePath().mid(5), first.devicePath(), "Nerva700 board", "Nerva", "NV0042"}};
    QString firstLink = byId.plug("usb-Nerva_Nerva700_NV0042-if00", first.devicePath());
    fakecomm::FakeLine line;
    Windows w{line.factory()};
    TfrmTerm &t = w.term();

    Rig() { t.setPortRecords([this] { return records; }); }
};
} // namespace

class TestPortListWindow : public QObject {
    Q_OBJECT
private slots:
    void adapterShownWithItsDetails();
    void listFollowsAdaptersKeepingTheChoice();
    void notRefilledWhileOpenOrTyped();
    void adaptersDifferingInTheSerialNumberLookDifferent();
    void shownName_data();
    void shownName();
};

void TestPortListWindow::adapterShownWithItsDetails() {
    Rig rig;
    TfrmTerm &t = rig.t;
    const int position = t.cboPort->findText(rig.firstLink);
    QVERIFY(position > 0);
    QCOMPARE(t.cboPort->itemText(0), QStringLiteral("<none>"));
    QVERIFY(!listed(t.cboPort, rig.first.devicePath())); // its node is not listed besides
    const PortEntry entry{rig.firstLink, rig.first.devicePath(), "Nerva700 board", "Nerva", "NV0042"};
    t.cboPort->setCurrentIndex(position);
    emit t.cboPort->activated(position);
    QCOMPARE(t.VaComm1->PortName(), rig.firstLink);
    QCOMPARE(t.cboPort->currentText(), rig.firstLink);
    QCOMPARE(t.cboPort->toolTip(), entry.toolTip());
    QVERIFY(t.cboPort->toolTip().contains("Serial number: NV0042"));
    QVERIFY(t.cboPort->view()->minimumWidth() > t.cboPort->view()->fontMetrics().horizontalAdvance(entry.listText()));
    // The list shows the details beside the name.
    const QModelIndex item = t.cboPort->model()->index(position, 0);
    QVERIFY(t.cboPort->view()->sizeHintForIndex(item).width() >=
            t.cboPort->view()->fontMetrics().horizontalAdvance(entry.listText()));
}

void TestPortListWindow::listFollowsAdaptersKeepingTheChoice() {
    Rig rig;
    TfrmTerm &t = rig.t;
    t.cboPort->setCurrentIndex(t.cboPort->findText(rig.firstLink));
    emit t.cboPort->activated(t.cboPort->currentIndex());
    t.spdConnect->click();
    QVERIFY(t.VaComm1->Active());
    const int opens = rig.line.opens();

    // Plugged in: listed, and the chosen port stays chosen wherever it moves.
    const QString secondLink = rig.byId.plug("usb-A_First_In_The_List-if00", rig.second.devicePath());
    QTRY_VERIFY_WITH_TIMEOUT(listed(t.cboPort, secondLink), kLongWait);
    QVERIFY(t.cboPort->findText(secondLink) < t.cboPort->findText(rig.firstLink));
    QCOMPARE(t.cboPort->currentIndex(), t.cboPort->findText(rig.firstLink));

    // Pulled: gone from the list, but the box still shows the port the program talks to.
    rig.byId.unplug("usb-Nerva_Nerva700_NV0042-if00");
    rig.records.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!listed(t.cboPort, rig.firstLink), kLongWait);
    QCOMPARE(t.cboPort->currentIndex(), -1);
    QCOMPARE(t.cboPort->currentText(), rig.firstLink);
    QCOMPARE(t.VaComm1->PortName(), rig.firstLink);
    QVERIFY(t.VaComm1->Active());
    QCOMPARE(rig.line.opens(), opens);
}

void TestPortListWindow::notRefilledWhileOpenOrTyped() {
    Rig rig;
    TfrmTerm &t = rig.t;
    QVERIFY(rig.w.showAndActivate());
    const QString secondLink = rig.byId.plug("usb-Plugged_While_Open-if00", rig.second.devicePath());

    t.cboPort->showPopup();
    QVERIFY(t.cboPort->view()->isVisible());
    t.followPortList();
    QVERIFY(!listed(t.cboPort, secondLink));
    t.cboPort->hidePopup();
    QTRY_VERIFY_WITH_TIMEOUT(listed(t.cboPort, secondLink), kLongWait); // once it closed

    rig.byId.unplug("usb-Plugged_While_Open-if00");
    QLineEdit *edit = t.cboPort->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, "/dev/tty");
    t.followPortList();
    QVERIFY(listed(t.cboPort, secondLink));
    QCOMPARE(edit->text(), QStringLiteral("/dev/tty"));
    QCOMPARE(edit->cursorPosition(), 8);
}

void TestPortListWindow::adaptersDifferingInTheSerialNumberLookDifferent() {
    // Two adapters of one model: the box shows each by its serial number, and still holds,
    // opens and stores the whole stable name.
    Rig rig;
    TfrmTerm &t = rig.t;
    const QString a = rig.byId.plug("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", rig.first.devicePath());
    const QString b = rig.byId.plug("usb-FTDI_FT232R_USB_UART_A50285BJ-if00-port0", rig.second.devicePath());
    rig.records = {{rig.first.devicePath().mid(5), rig.first.devicePath(), "FT232R USB UART", "FTDI", "A50285BI"},
                   {rig.second.devicePath().mid(5), rig.second.devicePath(), "FT232R USB UART", "FTDI", "A50285BJ"}};
    t.RefreshPorts1Click();
    QVERIFY(rig.w.showAndActivate());
    t.mmoTerm->setFocus();
    QLineEdit *edit = t.cboPort->lineEdit();
    QList<QImage> looks;
    for (const QString &link : {a, b}) {
        const int position = t.cboPort->findText(link);
        QVERIFY(position > 0);
        t.cboPort->setCurrentIndex(position);
        emit t.cboPort->activated(position);
        QVERIFY(!edit->hasFocus());
        QCOMPARE(t.cboPort->currentText(), link);
        QCOMPARE(t.VaComm1->PortName(), link);
        QVERIFY(t.cboPort->toolTip().startsWith(link));
        looks.append(edit->grab().toImage());
    }
    QVERIFY(looks[0] != looks[1]);
    t.WriteSettings();
    QVERIFY(testsupport::readFile(rig.w.settingsFile()).contains("PortName=" + b.toLocal8Bit() + "\n"));
}

void TestPortListWindow::shownName_data() {
    QTest::addColumn<QString>("name");  // below the folder of stable names when it begins with "@"
    QTest::addColumn<QString>("room");  // as wide as this text
    QTest::addColumn<QString>("shown"); // "@node": the pseudo-terminal the name leads to, below /dev
    const QString ftdi = QStringLiteral("@usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    const QString plenty(60, 'M');
    QTest::newRow("stable name, room for all") << ftdi << plenty << "FTDI FT232R USB UART A50285BI";
    QTest::newRow("stable name, room for the serial number") << ftdi << "A50285BI" << "A50285BI";
    QTest::newRow("stable name, room for less") << ftdi << "pts/999" << "@node";
    QTest::newRow("stable name without a port number") << "@usb-Nerva_Nerva700_NV0042-if00" << plenty
                                                       << "Nerva Nerva700 NV0042";
    QTest::newRow("stable name of another bus") << "@pci-Maker_Card_77-if01" << plenty << "Maker Card 77";
    QTest::newRow("system name") << "/dev/ttyUSB0-with-a-long-tail" << plenty << "\u2026ttyUSB0-with-a-long-tail";
    QTest::newRow("a path elsewhere") << "/tmp/x/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" << plenty
                                      << "\u2026usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
}

void TestPortListWindow::shownName() {
    QFETCH(QString, name);
    QFETCH(QString, room);
    QFETCH(QString, shown);
    ByIdFolder byId;
    PtyPair node;
    if (name.startsWith('@'))
        name = byId.plug(name.mid(1), node.devicePath());
    if (shown == "@node")
        shown = node.devicePath().mid(5);
    Windows w;
    const QFontMetrics metrics = w.term().cboPort->lineEdit()->fontMetrics();
    QCOMPARE(shownPortName(name, metrics, metrics.horizontalAdvance(room)), shown);
}

QTEST_MAIN(TestPortListWindow)
#include "test_port_list_window.moc"
