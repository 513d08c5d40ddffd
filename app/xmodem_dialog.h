#pragma once
// The XModem dialog: sends a file to the board or receives one from it over the main window's
// port, with a log and progress labels. Its engine is parked on the dialog's own port object,
// which is never opened, and attached to the main window's port only for a transfer. Each
// activation can write an open string to the port and each deactivation a close string.

#include <QDialog>

#include "nerva_windows.h"
#include "port_session.h"
#include "handler_guard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TVaComm;
class TVaXModem;

class TfrmXModem : public QDialog {
    Q_OBJECT
public:
    TfrmXModem(NervaWindows &windows, window::UserDialogs &dialogs);
    ~TfrmXModem() override;

    QLabel *Label4;
    QPlainTextEdit *Memo1;
    QLabel *Label5;
    QLineEdit *txtXModemFileName;
    QPushButton *btnXModemBrowes;
    QLabel *Label7;
    QComboBox *cboXModemProtocol;
    QLabel *Label1, *Label2, *Label3, *Label6, *Label9, *Label11, *Label8, *Label10;
    QLabel *Label12;
    QLineEdit *txtStringOnOpen;
    QCheckBox *chkOnOpen;
    QLabel *Label13;
    QLineEdit *txtStringOnClose;
    QCheckBox *chkOnClose;
    QCheckBox *chkOnComplete;
    QPushButton *cmdXModemAbort, *cmdOK, *cmdXModemRecieve, *cmdXModemSend;
    TVaXModem *VaXModem1;
    TVaComm *VaComm2;

    // Its section of the settings file, XModem.
    void GetSettings();
    void WriteSettings();

    // Placed by the main window before each showing but the first, which centres it.
    bool shownBefore() const { return shownBefore_; }

public slots:
    void FormCreate();
    void FormActivate();
    void FormDeactivate();
    void cmdXModemSendClick();
    void cmdXModemRecieveClick();
    void cmdXModemAbortClick();
    void cmdOKClick();
    void btnXModemBrowesClick();
    void cboXModemProtocolChange();
    void VaXModem1TransferStart();
    void VaXModem1TransferEnd(int ExitCode);
    void VaXModem1Error(int ErrorCode);
    void VaXModem1FileInit(const QString &Name, int Size);
    void VaXModem1PacketEvent(int Packet, int ByteCount);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Activation and deactivation as the program sees them: by its own windows only.
    void followActiveWindow();
    void changeActive(bool active);
    void buildLayout();
    void connectHandlers();
    void startTransfer(bool send);
    void log(const QString &line);

    NervaWindows &windows_;
    window::UserDialogs &dialogs_;
    window::HandlerGuard guard_;
    int browseFilterIndex_ = 2;
    bool shownBefore_ = false;
    bool active_ = false; // the program's active window, also while another program is in front
    QMetaObject::Connection activeWindowFollower_;
    session::Running transfer_; // its engine's transfer on the main window's port, start to end
};
