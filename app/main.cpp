// nervaterm: the five windows are made in their order, the main window is shown, and the
// program runs until the main window closes.

#include <QApplication>

#include "nerva_com.h"
#include "program_windows.h"
#include "va_comm.h"
#include "window/user_dialogs.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(programTitle());
    // The program ends when the main window has closed, and only then: its close may still
    // show a report ("Cant update settings") after the window system took the window away.
    QApplication::setQuitOnLastWindowClosed(false);

    QtUserDialogs dialogs;
    ProgramWindows windows(dialogs, QCoreApplication::applicationDirPath() + QStringLiteral("/nerva-com-33.ini"),
                           comm::makeSerialPortDevice);
    QObject::connect(&windows.term(), &TfrmTerm::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    windows.term().show();
    return app.exec();
}
