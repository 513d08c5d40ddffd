/*
 * Collects what arrives on the serial port, from construction on, and gives a loader its way to
 * write, to pulse DTR, to wait for messages and to ask whether the device is still there.
 */
#include "console_loader_host.h"

#include <QThread>

#include "va_comm.h"
#include "message_wait.h"

ConsoleLoaderHost::ConsoleLoaderHost(TVaComm &port, bool dtrLow) : port_(port), dtrLow_(dtrLow) {
    clock_.start();
    QObject::connect(&port_, &TVaComm::OnRxChar, &port_, [this] { received_ += port_.ReadText(); });
}

// Without dtrLow_, DTR is on for ms milliseconds and then off; with it, off and then on. The sleep
// blocks this thread, so its event loop handles nothing during the pulse.
void ConsoleLoaderHost::pulseDtr(int ms) {
    port_.SetDTR(!dtrLow_);
    QThread::msleep(ms);
    port_.SetDTR(dtrLow_);
}

void ConsoleLoaderHost::writeToPort(const QByteArray &bytes) { port_.WriteText(bytes); }
void ConsoleLoaderHost::waitForMessages() { window::waitForMessages(); }
bool ConsoleLoaderHost::boardReachable() const { return !port_.DeviceLost(); }
