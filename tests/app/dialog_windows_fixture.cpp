/*
 * Works the windows from outside with xdotool, then mostly waits, running Qt's event loop, until
 * the widgets show the effect. The helpers chain their steps and return false at the first that
 * fails or runs out of time, so no later step acts on a window that never came. openPort and
 * showDialog bring up the main window and the dialog. Where a menu or a file dialog may run an
 * event loop of its own, browse leaves the steps to a Script's timer.
 */
#include "dialog_windows_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "nerva_com.h"
#include "va_comm.h"
#include "xmodem_dialog.h"

namespace dialogwindows {

Script::Script(QList<std::function<bool()>> steps) : steps_(std::move(steps)), bound_(kModalBoundMs) {
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Once the bound has passed no more steps run, and each tick closes the modal window then
        // active, so stacked boxes go one by one. A Script without steps is just this guard.
        if (bound_.hasExpired()) {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        } else if (!steps_.isEmpty() && steps_.first()()) {
            // A step that reports false stays first and is tried again at a later tick; one tick
            // completes one step at most.
            steps_.removeFirst();
        }
    });
    timer_.start(20);
}

bool DialogWindowsTest::activate(const QWidget &window) const {
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window.winId())}) &&
           QTest::qWaitForWindowActive(window.windowHandle(), kWindowTimeoutMs);
}

// True means that xdotool ran, not that the widget has handled the click, so callers wait for the
// effect.
bool DialogWindowsTest::clickOn(const QWidget &widget) const {
    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(centre.x()),
                    QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool DialogWindowsTest::typeInto(QLineEdit &edit, const QString &text) const {
    // Clicked into and typed as a user does; the edit holds the text once the keys have come.
    return clickOn(edit) && QTest::qWaitFor([&] { return edit.hasFocus(); }, kWindowTimeoutMs) &&
           xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), text}) &&
           QTest::qWaitFor([&] { return edit.text().endsWith(text); }, kWindowTimeoutMs);
}

bool DialogWindowsTest::openPort(RealWindows &w, const QString &device) const {
    w.term().show();
    if (!QTest::qWaitForWindowActive(&w.term(), kWindowTimeoutMs))
        return false;
    w.term().VaComm1->SetPortName(device);
    w.term().VaComm1->Open();
    return w.term().VaComm1->Active();
}

bool DialogWindowsTest::showDialog(RealWindows &w) const {
    emit w.term().Sendx->triggered();
    return QTest::qWaitForWindowActive(&w.xmodem(), kWindowTimeoutMs);
}

bool DialogWindowsTest::chooseProtocol(TfrmXModem &dialog, const QString &item) const {
    // The box's list opened by a click, walked down to the item with the keys and taken.
    QComboBox &box = *dialog.cboXModemProtocol;
    const int index = box.findText(item);
    if (index < 0 || !clickOn(box) || !QTest::qWaitFor([&] { return box.view()->isVisible(); }, kWindowTimeoutMs))
        return false;
    // Goes down only: from index 1 to 3 takes two presses, and an item above the current one is
    // not reached.
    for (int step = box.currentIndex(); step < index; ++step)
        if (!xdotool({QStringLiteral("key"), QStringLiteral("Down")}))
            return false;
    return xdotool({QStringLiteral("key"), QStringLiteral("Return")}) &&
           QTest::qWaitFor([&] { return !box.view()->isVisible() && box.currentIndex() == index; }, kWindowTimeoutMs);
}

bool DialogWindowsTest::browse(TfrmXModem &dialog, QAction *item, const QString &typed) const {
    // Made before the click, so that its timer is already running when the menu opens. The steps
    // hold references to this function's arguments, which outlive it.
    Script answer({[&] {
                       auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                       if (!menu)
                           return false;
                       const QPoint centre = menu->mapToGlobal(menu->actionGeometry(item).center());
                       return xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()),
                                       "click", "1"});
                   },
                   [&] {
                       // Null until the file dialog is also the active window, so Return is not
                       // sent to another one.
                       QFileDialog *files = activeModal<QFileDialog>();
                       QLineEdit *name = files ? files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
                       if (!name)
                           return false;
                       name->setText(typed);
                       name->setFocus();
                       return xdotool({"key", "Return"});
                   }});
    return clickOn(*dialog.btnXModemBrowes) &&
           QTest::qWaitFor([&] { return answer.finished() && !QApplication::activeModalWidget(); }, kModalBoundMs);
}

// transferRunning() is false before the click too, so without the first wait the second could pass
// at once. True means that the transfer ended, not that it succeeded.
bool DialogWindowsTest::runTransfer(TfrmXModem &dialog, QPushButton *start) const {
    return clickOn(*start) && QTest::qWaitFor([&] { return dialog.transferRunning(); }, kWindowTimeoutMs) &&
           QTest::qWaitFor([&] { return !dialog.transferRunning(); }, kModalBoundMs);
}

} // namespace dialogwindows
