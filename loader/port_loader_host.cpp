/*
 * Runs the handshake's needs on one port: a signal handler gathers received bytes, while writes go
 * straight through.
 */
#include "port_loader_host.h"

#include <QThread>

#include "va_comm.h"
#include "message_wait.h"

namespace loader {

PortLoaderHost::PortLoaderHost(TVaComm &port, bool dtrLow) : port_(port), dtrLow_(dtrLow) {
    clock_.start();
    QObject::connect(&port_, &TVaComm::OnRxChar, &port_, [this] { received_ += port_.ReadText(); });
}

// With dtrLow_ true, DTR is off for `ms` and then left on.
void PortLoaderHost::pulseDtr(int ms) {
    port_.SetDTR(!dtrLow_);
    QThread::msleep(ms);
    port_.SetDTR(dtrLow_);
}

void PortLoaderHost::writeToPort(const QByteArray &bytes) { port_.WriteText(bytes); }
void PortLoaderHost::waitForMessages() { window::waitForMessages(); }
bool PortLoaderHost::boardReachable() const { return !port_.DeviceLost(); }

} // namespace loader
