// The port and baud rate the command line chose: they take the place of the stored ones
// once the settings are loaded, through the boxes' own handlers, and the port is opened as
// the connect button opens it, with its usual report when that fails.

#include <QComboBox>
#include <QToolButton>

#include "nerva_com.h"

void TfrmTerm::applyStartLine() {
    const StartLine &line = windows_.startLine;
    if (line.ansiTerminal) {
        mnuAnsi->setChecked(true);
        setAnsiMode(true);
    }
    if (!line.baudRate.isEmpty()) {
        cboBaudRate->setCurrentIndex(cboBaudRate->findText(line.baudRate));
        cboBaudRateChange();
    }
    if (line.port.isEmpty())
        return;
    const int listed = cboPort->findText(line.port);
    if (listed >= 0) {
        cboPort->setCurrentIndex(listed);
        cboPortChange();
    } else {
        // As a name typed into the box: used as it stands, with no list position to store.
        cboPort->setCurrentIndex(-1);
        cboPort->setEditText(line.port);
        switchPort(line.port);
    }
    spdConnect->setChecked(true); // as the click leaves the button before its handler runs
    spdConnectClick();
}
