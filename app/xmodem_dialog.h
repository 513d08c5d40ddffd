#pragma once
// The XModem dialog: sends a file to the board or receives one from it over the main window's
// port, with a log and progress labels; with YMODEM or YMODEM-G chosen, a batch of files, or a
// batch into a folder. Its engines are parked on the dialog's own port object, which is never
// opened, and the one a transfer takes is attached to the main window's port only for it. Each
// activation can write an open string to the port and each deactivation a close string.

#include <QDialog>

#include "nerva_windows.h"
#include "port_session.h"
#include "handler_guard.h"
#include "xmodem_dialog_logic.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TVaComm;
class TVaXModem;
class TVaXYModem;
class TVaYModem;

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
    QCheckBox *chkOverwrite; // a YMODEM receive may replace existing files
    QPushButton *cmdXModemAbort, *cmdOK, *cmdXModemRecieve, *cmdXModemSend;
    // Browse's choice under YMODEM: the files of a batch to send, or the folder to receive into.
    QMenu *mnuBrowse;
    QAction *actBrowseFiles, *actBrowseFolder;
    TVaXModem *VaXModem1;
    TVaYModem *VaYModem1;
    TVaComm *VaComm2;

    // A transfer of either engine runs, or its engine still holds the main window's port.
    bool transferRunning() const;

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
    void actBrowseFilesClick();
    void actBrowseFolderClick();
    void cboXModemProtocolChange();
    void VaXModem1TransferStart();
    void VaXModem1TransferEnd(int ExitCode);
    void VaXModem1Error(int ErrorCode);
    void VaXModem1FileInit(const QString &Name, int Size);
    void VaXModem1PacketEvent(int Packet, int ByteCount);
    void VaYModem1TransferEnd(int ExitCode);
    void VaYModem1FileInfo(const QString &Name, int Size);
    void VaYModem1FileNote(const QString &Text);
    void VaYModem1FileDone(const QString &Name, qint64 Size);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Activation and deactivation as the program sees them: by its own windows only.
    void followActiveWindow();
    void changeActive(bool active);
    void buildLayout();
    void connectHandlers();
    void connectEngine(TVaXYModem *engine);
    // Both engines back on the dialog's own port.
    void parkEngines();
    void startTransfer(bool send);
    void log(const QString &line);

    NervaWindows &windows_;
    window::UserDialogs &dialogs_;
    window::HandlerGuard guard_;
    int browseFilterIndex_ = 2;
    xmodemdialog::BatchLog batchLog_;
    bool shownBefore_ = false;
    bool active_ = false; // the program's active window, also while another program is in front
    QMetaObject::Connection activeWindowFollower_;
    session::Running transfer_; // its engine's transfer on the main window's port, start to end
};
