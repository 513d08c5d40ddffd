#pragma once
// Opens a port again once the device it lost comes back.
//
//   Idle ──lost()──> Waiting ──device back, opened──> Reopened
//                      │  └──device back, opening failed kAttempts times──> GivenUp
//                      └──the port closed or renamed by anyone else, cancel()──> Idle
//
// The device is known by its stable name (port_list.h) where it has one, taken when the
// port opened: an adapter plugged in again may get another node (ttyUSB1 for ttyUSB0), its
// stable name stays. A port without one waits for its own path to come back, unless it is a
// pseudo-terminal under /dev/pts: its number goes to whichever program asks next.
//
// While Waiting the port keeps its lost device (it still counts as open, takes nothing) and
// is looked at every kCheckMs: the device must exist again and its owner must allow the
// reopen (`mayReopen`: no upload or transfer is still ending on the lost port). Then the port
// is closed and opened on the device with the line settings it keeps. A device that is there
// but cannot be opened yet (udev still setting its permissions) is tried again at each look,
// kAttempts times in all. The user-interface thread only, as the port object.

#include <QObject>
#include <QString>
#include <functional>

class QTimer;
class TVaComm;

namespace comm {

class PortReconnect : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Waiting, Reopened, GivenUp };
    static constexpr int kCheckMs = 250;
    static constexpr int kAttempts = 8;

    PortReconnect(TVaComm &port, std::function<bool()> mayReopen, QObject *parent = nullptr);

    // The port has just opened: its stable name is taken now, while the device is there.
    void portOpened();
    // The port's device went away: waiting starts.
    void portLost();
    // Back to Idle; nothing is reopened.
    void cancel();
    // One look, as the timer takes them.
    void check();

    State state() const { return state_; }
    // The name the port opens again under.
    QString name() const { return reopenName_; }
    // Failed openings of the device since it came back.
    int attempts() const { return attempts_; }

signals:
    void reopened(const QString &name);
    void gaveUp(const QString &name, const QString &error);

private:
    bool portStillWaits() const;
    void reopen();

    TVaComm &port_;
    const std::function<bool()> mayReopen_;
    QTimer *timer_;
    State state_ = State::Idle;
    QString openedName_; // the port's name when it opened
    QString reopenName_; // its stable name, or that name
    int attempts_ = 0;
};

} // namespace comm
