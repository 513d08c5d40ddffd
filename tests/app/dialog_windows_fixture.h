#pragma once
// The XModem dialog among the program's real windows in a real X server with a window manager,
// driven as a user does it (xdotool): what the dialog suites share.

#include <QApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "program_windows.h"
#include "user_dialogs.h"
#include "va_comm.h"
#include "x_session.h"

class QAction;
class QLineEdit;
class QPushButton;
class QWidget;
class TfrmTerm;
class TfrmXModem;

namespace dialogwindows {

// Generous bounds for what a window manager does; they only stop a test that went wrong.
constexpr int kWindowTimeoutMs = 20000;
constexpr int kModalBoundMs = 60000;

// The program's windows as the program makes them, with its real dialogs.
struct RealWindows {
    QTemporaryDir folder;
    window::QtUserDialogs dialogs;
    ProgramWindows windows{dialogs, folder.filePath(QStringLiteral("nerva-com-33.ini")), comm::makeSerialPortDevice};

    TfrmTerm &term() const { return windows.term(); }
    TfrmXModem &xmodem() const { return windows.xmodem(); }
    QString settingsFile() const { return windows.settingsFile(); }
};

// Steps run one after the other from a timer, so they also run inside a modal loop: each is
// tried until it reports that it is done. A modal window still up when the bound has passed is
// closed, so that a box nobody expected ends the test (failing it) instead of hanging it.
class Script : public QObject {
public:
    explicit Script(QList<std::function<bool()>> steps = {});
    bool finished() const { return steps_.isEmpty(); }

private:
    QList<std::function<bool()>> steps_;
    QDeadlineTimer bound_;
    QTimer timer_;
};

template <typename Window> Window *activeModal() {
    Window *window = qobject_cast<Window *>(QApplication::activeModalWidget());
    return window && QApplication::activeWindow() == window ? window : nullptr;
}

// What a suite's tests do with the windows, as a user would.
class DialogWindowsTest : public QObject {
public:
    explicit DialogWindowsTest(testsupport::XSession &session) : session_(session) {}

protected:
    bool xdotool(const QStringList &arguments) const { return session_.run(QStringLiteral("xdotool"), arguments).has_value(); }
    bool activate(const QWidget &window) const;
    bool clickOn(const QWidget &widget) const;
    bool typeInto(QLineEdit &edit, const QString &text) const;
    bool openPort(RealWindows &w, const QString &device) const;
    bool showDialog(RealWindows &w) const;
    bool chooseProtocol(TfrmXModem &dialog, const QString &item) const;
    // Browse's menu item, then the real file dialog's name field given `typed` and Return.
    bool browse(TfrmXModem &dialog, QAction *item, const QString &typed) const;
    // Clicks the button that starts a transfer and waits until it has ended.
    bool runTransfer(TfrmXModem &dialog, QPushButton *start) const;

    testsupport::XSession &session_;
    // A box nobody expected is closed at the bound, so that it fails a test instead of hanging it.
    std::unique_ptr<Script> unexpectedBoxes_;
};

} // namespace dialogwindows
