#pragma once
// The main window as the uploads' host: their port writes, message serving, Cancel, received
// text and progress bar are the window's own.

#include "upload_host.h"

class TfrmTerm;

class TermUploadHost : public UploadHost {
public:
    explicit TermUploadHost(TfrmTerm &term) : term_(term) {}

    void writeToPort(const QByteArray &bytes) override;
    bool ctsOn() override;
    void waitForMessages() override;
    void processPendingMessages() override;
    bool cancelRequested() const override;
    void clearCancel() override;
    bool closing() const override;
    bool portLost() const override;
    QByteArray &received() override;
    void showReceived(const QByteArray &text) override;
    void setLinesGoing(bool going) override;
    void restartTicks() override;
    std::int32_t ticks() const override;
    void stopTicks() override;
    void setProgress(qint64 value) override;
    void promptOverdue(int promptChar) override;

private:
    TfrmTerm &term_;
};
