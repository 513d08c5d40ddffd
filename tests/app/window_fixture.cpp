#include "window_fixture.h"

#include <QFile>
#include <QTest>
#include <QToolButton>

#include "nerva_com.h"
#include "va_comm.h"

namespace windowtest {

Windows::Windows(comm::DeviceFactory makeDevice, const QByteArray &settings, window::UserDialogs *dialogsInUse) {
    const QString settingsFile = settingsDir_.filePath(QStringLiteral("nerva-com-33.ini"));
    if (!settings.isNull()) {
        QFile file(settingsFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
            qFatal("cannot write the test's settings file");
    }
    windows_ = std::make_unique<ProgramWindows>(dialogsInUse ? *dialogsInUse : dialogs, settingsFile,
                                                makeDevice ? makeDevice : comm::makeSerialPortDevice);
}

bool Windows::showAndActivate() {
    term().show();
    term().activateWindow();
    // A bound that only stops a run gone wrong: a loaded machine's window manager may take
    // seconds to activate a window in a real X server.
    return QTest::qWaitForWindowActive(&term(), 30000);
}

bool Windows::connectTo(const QString &device) {
    term().VaComm1->SetPortName(device);
    term().spdConnect->click();
    return term().VaComm1->Active();
}

} // namespace windowtest
