#pragma once
// The main window as the uploads' host: their port writes, message serving, progress bar and
// notices are the window's own; their state (received text, Cancel, the hold on the display,
// the ticks) is the window's port session.

#include "session_upload_host.h"

class TfrmTerm;

class TermUploadHost : public upload::SessionUploadHost {
public:
    TermUploadHost(TfrmTerm &term, session::PortSession &session) : SessionUploadHost(session), term_(term) {}

    void writeToPort(const QByteArray &bytes) override;
    bool ctsOn() override;
    void waitForMessages() override;
    void processPendingMessages() override;
    bool closing() const override;
    bool portLost() const override;
    void showReceived(const QByteArray &text) override;
    void setProgress(qint64 value) override;
    void promptOverdue(int promptChar) override;

private:
    TfrmTerm &term_;
};
