#pragma once
// What the main window's port is doing, kept apart from the windows that show it: what the
// board sent (RxHistory), the text upload's hold on the display, the user's Cancel, the wait
// ticks, and what runs on the port. The windows show it and forward clicks to it; the uploads'
// and the loader's hosts take their state from it; the reconnect asks it whether the port is
// free. User-interface thread only.

#include <QByteArray>
#include <QObject>
#include <array>
#include <cstdint>

class QTimer;

namespace session {

// What can run on the port, each until it has ended: an upload (text or binary), a load
// through the boot loader (from its Send until its engine has left the port), an XModem
// transfer of the XModem dialog.
enum class Activity { Upload, Load, Transfer };

class PortSession;

// One piece of work on the port, from PortSession::begin until the token is dropped (or
// reset to an empty one).
class Running {
public:
    Running() = default;
    Running(Running &&other) noexcept;
    Running &operator=(Running &&other) noexcept;
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;
    ~Running();

private:
    friend class PortSession;
    Running(PortSession &session, Activity what) : session_(&session), what_(what) {}
    void end();

    PortSession *session_ = nullptr;
    Activity what_ = Activity::Upload;
};

class PortSession : public QObject {
public:
    explicit PortSession(QObject *parent = nullptr);
    ~PortSession() override;

    // What the board sent; the text upload clears it before each line, and the window keeps
    // it from growing past a bound.
    QByteArray RxHistory;

    // Received text is kept back from the screen while a text upload's lines go out.
    bool textUploadActive() const { return textUploadActive_; }
    void setTextUploadActive(bool active) { textUploadActive_ = active; }

    // The user's Cancel of an upload, until the upload clears it.
    bool cancelRequested() const { return sendCancelled_; }
    void requestCancel() { sendCancelled_ = true; }
    void clearCancel() { sendCancelled_ = false; }

    // The wait ticks: 10 ms each, counted only while a wait runs (restartTicks to stopTicks),
    // so an idle program has no timer waking it. A tick never comes early.
    void restartTicks();
    void stopTicks();
    std::int32_t ticks() const { return waitTicks_; }
    bool ticking() const;
    // One tick: the timer's handler (a test without an event loop gives ticks itself).
    void Timer1Timer() { ++waitTicks_; }

    // What runs on the port: each piece registers itself and holds the token while it runs.
    [[nodiscard]] Running begin(Activity what);
    bool running(Activity what) const { return counts_[index(what)] > 0; }
    // An XModem engine holds the port: a load or a transfer. One at a time: two would mix
    // their blocks.
    bool engineRunning() const { return running(Activity::Load) || running(Activity::Transfer); }
    // Anything at all: an upload, a load or a transfer.
    bool busy() const;

private:
    friend class Running;
    static std::size_t index(Activity what) { return std::size_t(what); }
    void end(Activity what) { --counts_[index(what)]; }

    bool textUploadActive_ = false;
    bool sendCancelled_ = false;
    std::int32_t waitTicks_ = 0;
    QTimer *Timer1;
    std::array<int, 3> counts_{};
};

} // namespace session
