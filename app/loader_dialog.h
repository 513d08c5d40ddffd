#pragma once
// The loader dialog: programs a board through its boot loader in one action. It runs the load
// sequence (loader/load_sequence.h: the converter's image, the boot loader's handshake, the
// image by XModem) on the main window's port with what the main window receives, through
// its host (loader_dialog_host.h), and shows how the load went. Its engine is parked on the
// dialog's own port object, never opened, between loads.
// One load at a time: from Send until the engine has ended (registered with the main window's
// port session as a load), Send and Resend start nothing (a line in the terminal says so).

#include <QDialog>
#include <cstdint>
#include <memory>

#include "loader_dialog_host.h"
#include "nerva_windows.h"
#include "port_session.h"
#include "handler_guard.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TVaComm;
class TVaXModem;
namespace loader {
class LoadSequence;
struct LoadEnd;
} // namespace loader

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
    // The main window's port for a load, or none once a message has said why.
    TVaComm *portForLoad();
    // Says what stopped a load before its transfer; the transfer's end closes the dialog.
    void loadEnded(const loader::LoadEnd &end);

    NervaWindows &windows_;
    window::UserDialogs &dialogs_;
    window::HandlerGuard guard_;
    int browseFilterIndex_ = 2;
    DialogLoaderHost host_;
    std::unique_ptr<loader::LoadSequence> load_;
    session::Running loading_; // the load on the main window's port, from Send to its end
};
