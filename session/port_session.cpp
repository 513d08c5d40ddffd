/*
 * Counts the work on the port and the ticks of a wait. begin raises an activity's count and
 * returns a token that lowers it once, when destroyed or assigned over; busy reads those counts.
 * The timer runs only from restartTicks to stopTicks.
 */
#include "port_session.h"

#include <QTimer>
#include <algorithm>
#include <utility>

namespace session {

// The source is left empty, so one begin is matched by one end.
Running::Running(Running &&other) noexcept
    : session_(std::exchange(other.session_, nullptr)), what_(other.what_) {}

Running &Running::operator=(Running &&other) noexcept {
    if (this != &other) {
        // The work held so far ends before the other token's is taken over.
        end();
        session_ = std::exchange(other.session_, nullptr);
        what_ = other.what_;
    }
    return *this;
}

Running::~Running() { end(); }

void Running::end() {
    if (session_)
        std::exchange(session_, nullptr)->end(what_);
}

PortSession::PortSession(QObject *parent) : QObject(parent), Timer1(new QTimer(this)) {
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);
    Timer1->setTimerType(Qt::PreciseTimer); // a tick never comes early: waits last at least their time
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

PortSession::~PortSession() = default;

void PortSession::restartTicks() {
    waitTicks_ = 0;
    if (!Timer1->isActive())
        Timer1->start();
}

void PortSession::stopTicks() { Timer1->stop(); }

bool PortSession::ticking() const { return Timer1->isActive(); }

Running PortSession::begin(Activity what) {
    ++counts_[index(what)];
    return Running(*this, what);
}

bool PortSession::busy() const {
    return std::any_of(counts_.begin(), counts_.end(), [](int count) { return count > 0; });
}

} // namespace session
