#pragma once
// An upload host without a window: its state is a real port session's (what the board sent,
// Cancel, the hold on the display, the ticks), as the main window's is. It keeps what the
// upload did in order (writes, waits, progress, the received text it showed), gives the
// session one tick a wait while its ticks run, and lets a test act at a given wait or CTS
// query (the board answering, Cancel, the device going).

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

#include "port_session.h"
#include "session_upload_host.h"

// Made before the host that refers to it.
struct FakeHostSession {
    session::PortSession session;
};

class FakeUploadHost : public FakeHostSession, public upload::SessionUploadHost {
public:
    FakeUploadHost() : SessionUploadHost(session) {}

    // Steps in the order the upload took them: "write <bytes>", "wait", "show <text>",
    // "overdue <prompt code>".
    QList<QByteArray> steps;
    QByteArray written;
    QList<qint64> progress;
    int waits = 0;
    int pendingServed = 0;
    bool closingNow = false, lost = false;

    // Runs at each wait (after its tick), with the wait's number from 1.
    std::function<void(int wait)> onWait;
    // Runs at each pending-message serving.
    std::function<void()> onPending;
    // Answers each CTS query, numbered from 1.
    std::function<bool(int query)> cts = [](int) { return true; };
    int ctsQueries = 0;
    // Runs after each write.
    std::function<void(const QByteArray &)> onWrite;

    void writeToPort(const QByteArray &bytes) override {
        steps.append("write " + bytes);
        written += bytes;
        if (onWrite)
            onWrite(bytes);
    }
    bool ctsOn() override { return cts(++ctsQueries); }
    void waitForMessages() override {
        steps.append("wait");
        ++waits;
        if (session.ticking())
            session.Timer1Timer();
        if (onWait)
            onWait(waits);
    }
    void processPendingMessages() override {
        ++pendingServed;
        if (onPending)
            onPending();
    }
    bool closing() const override { return closingNow; }
    bool portLost() const override { return lost; }
    void showReceived(const QByteArray &text) override { steps.append("show " + text); }
    void setProgress(qint64 value) override { progress.append(value); }
    void promptOverdue(int promptChar) override { steps.append("overdue " + QByteArray::number(promptChar)); }

    // One of the reasons to stop: "cancel", "closing" (the window) or "lost" (the device).
    void stopFor(const QString &why) {
        if (why == QLatin1String("cancel"))
            session.requestCancel();
        else
            (why == QLatin1String("closing") ? closingNow : lost) = true;
    }

    // The steps that wrote, without the waits between them.
    QList<QByteArray> writes() const {
        QList<QByteArray> only;
        for (const QByteArray &step : steps)
            if (step.startsWith("write "))
                only.append(step.mid(6));
        return only;
    }
    // How many waits came before the first write of `bytes`; -1 if never written.
    int waitsBefore(const QByteArray &bytes) const {
        int count = 0;
        for (const QByteArray &step : steps) {
            if (step == "write " + bytes)
                return count;
            if (step == "wait")
                ++count;
        }
        return -1;
    }
};
