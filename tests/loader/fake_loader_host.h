#pragma once
// A board behind a LoaderHost without a port or a window: its tick counter advances once a
// wait, so the handshake's three seconds pass in a few hundred waits. It answers at a given
// wait with a given text, can vanish at a given wait, and runs `onWait` in each wait (as a
// press of Send would come in the event loop a real wait runs).

#include <QList>
#include <QMap>
#include <functional>

#include "boot_handshake.h"

class FakeLoaderHost : public LoaderHost {
public:
    QList<QByteArray> steps; // "pulse <ms>", "write <bytes>", in order
    int waits = 0;
    QMap<int, QByteArray> answers; // wait number -> what the board sends then
    int unreachableAt = -1;
    std::function<void()> onWait;

    void pulseDtr(int ms) override { steps.append("pulse " + QByteArray::number(ms)); }
    void writeToPort(const QByteArray &bytes) override { steps.append("write " + bytes); }
    void waitForMessages() override;
    bool boardReachable() const override { return unreachableAt < 0 || waits < unreachableAt; }
    QByteArray &received() override { return board_; }
    void restartTicks() override { ticks_ = 0; }
    std::int32_t ticks() const override { return ticks_; }

private:
    QByteArray board_;
    std::int32_t ticks_ = 0;
};
