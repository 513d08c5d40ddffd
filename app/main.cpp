// nervaterm: the command line is read first, so that --help, --version and a command line
// that cannot be used need no display; then the five windows are made in their order, the
// main window is shown, and the program runs until the main window closes.

#include <QApplication>
#include <cstdio>

#include "caret_blink_rest.h"
#include "nerva_com.h"
#include "painted_style.h"
#include "port_list.h"
#include "program_options.h"
#include "program_windows.h"
#include "settings_file.h"
#include "va_comm.h"
#include "user_dialogs.h"

int main(int argc, char **argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const ProgramOptions options = parseProgramOptions(arguments);
    if (!options.run) {
        std::fputs(options.message.toLocal8Bit().constData(), options.exitCode == 0 ? stdout : stderr);
        return options.exitCode;
    }

    // Qt sees the program's name only: every argument has been read above.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // For the port box, while the windows are built. Not before the application object: its
    // loading of the window system's plugins would then wait on the reading's library loads.
    comm::readSystemPortRecordsAhead();
    QApplication::setApplicationName(window::programTitle());
    QApplication::setStyle(new PaintedStyle);
    // The program ends when the main window has closed, and only then: its close may still
    // show a report ("Cant update settings") after the window system took the window away.
    QApplication::setQuitOnLastWindowClosed(false);
    const CaretBlinkRest caretBlinkRest;

    const settings::SettingsFile settingsFile = options.settingsFile.isEmpty()
                                                 ? settings::settingsFileFor(QCoreApplication::applicationDirPath())
                                                 : settings::SettingsFile{options.settingsFile};
    window::QtUserDialogs dialogs;
    ProgramWindows windows(dialogs, settingsFile, comm::makeSerialPortDevice, options.startLine);
    QObject::connect(&windows.term(), &TfrmTerm::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    windows.term().show();
    return app.exec();
}
