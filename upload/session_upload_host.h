#pragma once
// An upload host whose state is a port session's: the received text is its RxHistory, Cancel
// and the hold on the display are its flags, the ticks are its wait ticks. What touches the
// port, the window and the screen is left to the host that derives from it.

#include "port_session.h"
#include "upload_host.h"

namespace upload {

class SessionUploadHost : public UploadHost {
public:
    explicit SessionUploadHost(session::PortSession &session) : session_(session) {}

    QByteArray &received() override { return session_.RxHistory; }
    void restartTicks() override { session_.restartTicks(); }
    std::int32_t ticks() const override { return session_.ticks(); }
    void stopTicks() override { session_.stopTicks(); }
    bool cancelRequested() const override { return session_.cancelRequested(); }
    void clearCancel() override { session_.clearCancel(); }
    void setLinesGoing(bool going) override { session_.setTextUploadActive(going); }

protected:
    session::PortSession &portSession() const { return session_; }

private:
    session::PortSession &session_;
};

} // namespace upload
