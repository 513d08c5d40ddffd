#pragma once
// The worker that TVaXModem creates: which file, and which start request when receiving.

#include "xymodem_thread.h"

class TVaXModem;

class TVaXModemThread final : public TVaXYModemThread {
public:
    explicit TVaXModemThread(TVaXModem *owner);

private:
    void Upload() override;
    void Download() override;

    TVaXModem *const owner_;
};
