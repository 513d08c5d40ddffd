/*
 * Lets a load act on the main window's terminal, port and receive history while it keeps time with
 * the dialog's own counter; nothing is stored here but the two references.
 */
#include "loader_dialog_host.h"

#include <QTimer>

#include "loader_dialog.h"
#include "nerva_com.h"
#include "va_comm.h"
#include "message_wait.h"

void DialogLoaderHost::pulseDtr(int ms) { windows_.frmTerm->pulseDtr(ms); }
void DialogLoaderHost::writeToPort(const QByteArray &bytes) { windows_.frmTerm->VaComm1->WriteText(bytes); }
void DialogLoaderHost::waitForMessages() { window::waitForMessages(); }

// The main window has reported a device that went away already.
bool DialogLoaderHost::boardReachable() const {
    const TfrmTerm &term = *windows_.frmTerm;
    return !term.closing() && !term.VaComm1->DeviceLost();
}

QByteArray &DialogLoaderHost::received() { return windows_.frmTerm->session().RxHistory; }

// Zeroed before the timer starts, so each wait counts from nothing; at the dialog's 10 ms
// interval, 50 ticks are about half a second.
void DialogLoaderHost::restartTicks() {
    loader_.LoaderTicks = 0;
    loader_.Timer1->start();
}

std::int32_t DialogLoaderHost::ticks() const { return loader_.LoaderTicks; }

TVaComm *DialogLoaderHost::portForLoad() const {
    TVaComm *port = windows_.frmTerm->VaComm1;
    return port->Active() && !port->DeviceLost() ? port : nullptr;
}
