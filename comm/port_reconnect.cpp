#include "port_reconnect.h"

#include <QFileInfo>
#include <QTimer>

#include "port_list.h"
#include "va_comm.h"

namespace comm {

PortReconnect::PortReconnect(TVaComm &port, std::function<bool()> mayReopen, QObject *parent)
    : QObject(parent), port_(port), mayReopen_(std::move(mayReopen)), timer_(new QTimer(this)) {
    timer_->setInterval(kCheckMs);
    connect(timer_, &QTimer::timeout, this, &PortReconnect::check);
}

void PortReconnect::portOpened() {
    cancel();
    openedName_ = port_.PortName();
    const QString stable = stableNameOf(port_.DevicePath());
    reopenName_ = stable.isEmpty() ? openedName_ : stable;
    // A pseudo-terminal's number is handed to the next program that asks for one: the same
    // path coming back is most likely someone else's terminal, not the lost device.
    if (stable.isEmpty() && QFileInfo(devicePathOf(openedName_)).absolutePath() == QLatin1String("/dev/pts"))
        reopenName_.clear();
}

void PortReconnect::portLost() {
    if (!port_.DeviceLost() || port_.PortName() != openedName_ || openedName_.isEmpty() || reopenName_.isEmpty())
        return; // not the port as it was opened, or one that cannot be told from another
    state_ = State::Waiting;
    attempts_ = 0;
    timer_->start();
}

void PortReconnect::cancel() {
    timer_->stop();
    state_ = State::Idle;
}

// The port is as the loss left it, or as a failed attempt did: closed under the name it
// reopens under. Anything else means someone closed it, opened it or chose another port.
bool PortReconnect::portStillWaits() const {
    if (port_.DeviceLost())
        return port_.PortName() == openedName_;
    return attempts_ > 0 && !port_.Active() && port_.PortName() == reopenName_;
}

void PortReconnect::check() {
    if (state_ != State::Waiting)
        return;
    if (!portStillWaits()) {
        cancel();
        return;
    }
    if (!QFileInfo::exists(devicePathOf(reopenName_)) || !mayReopen_())
        return;
    reopen();
}

void PortReconnect::reopen() {
    try {
        port_.Close();
        port_.SetPortName(reopenName_);
        port_.Open();
    } catch (const CommError &error) {
        if (++attempts_ < kAttempts)
            return;
        cancel();
        state_ = State::GivenUp;
        emit gaveUp(reopenName_, error.text());
        return;
    }
    timer_->stop();
    state_ = State::Reopened;
    openedName_ = reopenName_;
    emit reopened(reopenName_);
}

} // namespace comm
