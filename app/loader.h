#pragma once
// The loader dialog: programs a board through its boot loader in one action. It turns the
// HEX file into an image with the converter (loader/hex_conversion.h), runs the boot loader's
// handshake on the main window's port with what the main window receives
// (loader/boot_handshake.h), and sends the image by XModem. Its engine is parked on the
// dialog's own port object, never opened, between loads.
// One load at a time: from Send until the engine has ended, Send and Resend start nothing
// (a line in the terminal says so).

#include <QDialog>
#include <cstdint>

#include "nerva_windows.h"
#include "handler_guard.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TVaComm;
class TVaXModem;

class TfrmLoader : public QDialog {
    Q_OBJECT
public:
    TfrmLoader(NervaWindows &windows, window::UserDialogs &dialogs);
    ~TfrmLoader() override;

    QLabel *Label1, *Label2;
    QLineEdit *txtLoadAddress;
    QLineEdit *txtFlashSize;
    QPushButton *cmdOk;
    QLineEdit *txtXModemFileName;
    QPushButton *cmdBrowse;
    QPushButton *cmdCancel;
    QLabel *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    TVaXModem *VaXModem2;
    TVaComm *VaComm3;
    QTimer *Timer1;

    std::int32_t LoaderTicks = 0;
    // The converter: flashimg beside the terminal's own executable, else the one on PATH.
    QString converterPath;

    // The image file name after running the converter, or "nil" once a message was shown: the
    // converter could not run or failed, or it placed no byte.
    QString makeBinaryFile();
    // From Send until the transfer has ended (the conversion, the waits, the transfer).
    bool loadInProgress() const;

public slots:
    void cmdOkClick();
    void cmdBrowseClick();
    void cmdCancelClick();
    void Timer1Timer();
    void VaXModem2FileInfo(int Size);
    void VaXModem2PacketEvent(int Packet, int ByteCount);
    void VaXModem2TransferEnd();

private:
    void buildLayout();
    void connectHandlers();

    NervaWindows &windows_;
    window::UserDialogs &dialogs_;
    window::HandlerGuard guard_;
    int browseFilterIndex_ = 2;
    bool loading_ = false; // Send runs, up to the start of the transfer
};
