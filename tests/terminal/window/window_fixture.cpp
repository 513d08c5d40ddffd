/*
 * Builds the set of windows over one shared windows_ record and one scripted dialogs object. The
 * settings file is written first, then each window is made and entered in the record before the
 * next is constructed.
 */
#include "window_fixture.h"

#include <QFile>
#include <QTest>

#include "TextSet.h"
#include "XModem.h"
#include "about.h"
#include "loader.h"
#include "nerva_com.h"
#include "va_comm.h"

namespace windowtest {

Windows::Windows(comm::DeviceFactory makeDevice, const QByteArray &settings) {
    windows_.settingsFile = settingsDir_.filePath(QStringLiteral("nerva-com-33.ini"));
    // Null means no file at all, while an empty but non-null text creates an empty file.
    if (!settings.isNull()) {
        QFile file(windows_.settingsFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
            qFatal("cannot write the test's settings file");
    }
    // An empty factory selects the real serial device.
    term_ = std::make_unique<TfrmTerm>(windows_, dialogs, makeDevice ? makeDevice : comm::makeSerialPortDevice);
    windows_.frmTerm = term_.get();
    transfer_ = std::make_unique<TfrmTransfer>(windows_, dialogs);
    windows_.frmTransfer = transfer_.get();
    about_ = std::make_unique<TAboutBox>();
    windows_.AboutBox = about_.get();
    xmodem_ = std::make_unique<TfrmXModem>(windows_, dialogs);
    windows_.frmXModem = xmodem_.get();
    loader_ = std::make_unique<TfrmLoader>(windows_, dialogs);
    windows_.frmLoader = loader_.get();
}

Windows::~Windows() = default;

bool Windows::showAndActivate() {
    term_->show();
    term_->activateWindow();
    // Yields false if the window does not become active in time, so callers must check the result.
    return QTest::qWaitForWindowActive(term_.get());
}

} // namespace windowtest
