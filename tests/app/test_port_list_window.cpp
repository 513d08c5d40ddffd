// The main window's port list: adapters under their stable names with what the system tells
// of them, and the list following adapters plugged in and out without disturbing what the
// user chose or is typing, and without reopening the port.

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "by_id_folder.h"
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

QTEST_MAIN(TestPortListWindow)
#include "test_port_list_window.moc"
