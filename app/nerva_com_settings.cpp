// The main window's sections of the settings file: Comms, Window, File, Form and Loader
// (and Date, written only).

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <algorithm>

#include "ini_file.h"
#include "loader_dialog.h"
#include "nerva_com.h"
#include "va_comm.h"
#include "stored_colour.h"
#include "terminal_view.h"

namespace {
// A position outside the list leaves the box with nothing selected.
void selectPosition(QComboBox *box, int position) {
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

// Stored outer bounds brought within the screen area: a file from a larger desktop, or one
// written by hand, could otherwise open a window out of reach, or one too large for the
// toolkit's coordinates. Bounds that fit are kept as they are.
QRect boundsOnScreen(qint64 left, qint64 top, qint64 width, qint64 height, const QRect &screen) {
    width = std::clamp<qint64>(width, 0, screen.width());
    height = std::clamp<qint64>(height, 0, screen.height());
    left = std::clamp<qint64>(left, screen.left(), screen.left() + screen.width() - width);
    top = std::clamp<qint64>(top, screen.top(), screen.top() + screen.height() - height);
    return QRect(int(left), int(top), int(width), int(height));
}

// The local date and time in the user's short-date and long-time formats; no time at midnight.
QByteArray lastUpdateText(const QDateTime &now) {
    const QLocale locale = QLocale::system();
    QString text = locale.toString(now.date(), QLocale::ShortFormat);
    if (now.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat);
    return text.toLocal8Bit();
}
} // namespace

void TfrmTerm::getSettings() {
    const settings::IniFile ini(windows_.settingsFile);
    selectPosition(cboBaudRate, ini.readInteger("Comms", "Baud", 6));
    selectPosition(cboDataBits, ini.readInteger("Comms", "DataBits", 4));
    selectPosition(cboStopBits, ini.readInteger("Comms", "StopBits", 2));

    HWFlow1->setChecked(ini.readBool("Comms", "HWFlow", false));
    Echo1->setChecked(ini.readBool("Comms", "Echo", false));
    mnuCtrl->setChecked(ini.readBool("Comms", "Ctrl", false));

    QFont font = mmoTerm->font();
    font.setFamily(QString::fromLocal8Bit(ini.readString("Window", "Font", "Fixedsys")));
    setTerminalFontColour(colourFromStored(ini.readInteger("Window", "FontColour", 65535)));
    font.setPointSize(ini.readInteger("Window", "FontSize", 9));
    mmoTerm->setStoredFont(font);
    setTerminalBackground(colourFromStored(ini.readInteger("Window", "Colour", 10485760)));
    mnuAnsi->setChecked(ini.readBool("Window", "AnsiTerminal", false));
    setAnsiMode(mnuAnsi->isChecked());

    dlgOpenFilterIndex = ini.readInteger("File", "FilterIndex", 1);
    staBar1Panel0->setText(QString::fromLocal8Bit(ini.readString("File", "LastFile", "")));

    DTRlow1->setChecked(ini.readBool("Comms", "DTRLow", false));
    Reconnect1->setChecked(ini.readBool("Comms", "Reconnect", true));

    const QString lastFile = staBar1Panel0->text();
    const qsizetype folderEnd = lastFile.lastIndexOf(QLatin1Char('/'));
    dlgOpenInitialDir = folderEnd >= 0 ? lastFile.left(folderEnd + 1) : QString();

    const int width = ini.readInteger("Form", "widthTERM", 551);
    const int height = ini.readInteger("Form", "HeightTERM", 436);
    const int left = ini.readInteger("Form", "leftTERM", 367);
    const int top = ini.readInteger("Form", "topTERM", 256);
    setOuterBounds(boundsOnScreen(left, top, width, height, screen()->availableVirtualGeometry()));

    // The port's name is kept beside its position: adapters plugged in or out since the last
    // run move the positions, and the position alone would then choose another board.
    int port = ini.readInteger("Comms", "Port", 1);
    const QString portName = QString::fromLocal8Bit(ini.readString("Comms", "PortName", ""));
    if (const int named = cboPort->findText(portName, Qt::MatchExactly); !portName.isEmpty() && named >= 0)
        port = named;
    if (!VaComm1->Active())
        VaComm1->SetPortName(portNumberOf(port));
    selectPosition(cboPort, port);

    windows_.frmLoader->txtXModemFileName->setText(
        QString::fromLocal8Bit(ini.readString("Loader", "FileName", "hex file")));
    readLogSettings(ini);
    reSetAll();
}

void TfrmTerm::WriteSettings() {
    try {
        settings::IniFile ini(windows_.settingsFile);
        ini.writeString("Date", "LastUpdate", lastUpdateText(QDateTime::currentDateTime()));
        ini.writeInteger("Comms", "Baud", cboBaudRate->currentIndex());
        ini.writeInteger("Comms", "Port", cboPort->currentIndex());
        ini.writeString("Comms", "PortName", VaComm1->PortName().toLocal8Bit());
        ini.writeInteger("Comms", "StopBits", cboStopBits->currentIndex());
        ini.writeInteger("Comms", "DataBits", cboDataBits->currentIndex());
        ini.writeBool("Comms", "HWFlow", HWFlow1->isChecked());
        ini.writeBool("Comms", "Echo", Echo1->isChecked());
        ini.writeBool("Comms", "Ctrl", mnuCtrl->isChecked());
        ini.writeString("Window", "Font", mmoTerm->font().family().toLocal8Bit());
        ini.writeInteger("Window", "FontColour", storedColour(terminalFontColour()));
        ini.writeInteger("Window", "FontSize", mmoTerm->font().pointSize());
        ini.writeInteger("Window", "Colour", storedColour(terminalBackground()));
        ini.writeBool("Window", "AnsiTerminal", mnuAnsi->isChecked());
        ini.writeInteger("File", "FilterIndex", dlgOpenFilterIndex);
        ini.writeString("File", "LastFile", staBar1Panel0->text().toLocal8Bit());
        ini.writeBool("Comms", "DTRLow", DTRlow1->isChecked());
        ini.writeBool("Comms", "Reconnect", Reconnect1->isChecked());
        const QRect bounds = frameGeometry();
        ini.writeInteger("Form", "widthTERM", bounds.width());
        ini.writeInteger("Form", "heightTERM", bounds.height());
        ini.writeInteger("Form", "leftTERM", bounds.left());
        ini.writeInteger("Form", "topTERM", bounds.top());
        ini.writeString("Loader", "FileName", windows_.frmLoader->txtXModemFileName->text().toLocal8Bit());
        writeLogSettings(ini);
    } catch (const std::exception &) {
        dialogs_.showMessage(this, QStringLiteral("Cant update settings"));
    }
}

void TfrmTerm::setOuterBounds(const QRect &bounds) {
    // The stored bounds are the outer ones, frame included.
    const QSize frame = frameGeometry().size() - geometry().size();
    move(bounds.topLeft());
    resize(bounds.size() - frame);
}
