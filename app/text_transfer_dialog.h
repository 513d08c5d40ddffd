#pragma once
// The text transfer settings dialog. Its controls are the options in force: the text upload
// and the terminal display read them directly, so an edit takes effect at once. The dialog is
// modeless; it is only shown and hidden, never destroyed before the program ends.

#include <QDialog>
#include <array>

#include "nerva_windows.h"
#include "handler_guard.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

class TfrmTransfer : public QDialog {
    Q_OBJECT
public:
    TfrmTransfer(NervaWindows &windows, window::UserDialogs &dialogs);

    QGroupBox *GroupBox1;
    QCheckBox *chkEolChar;
    QLineEdit *txtEolChar;
    QCheckBox *chkEolDel;
    QLineEdit *txtEolDel;
    QLineEdit *txtEOPstr;
    QCheckBox *chkEOPstr;
    QGroupBox *GroupBox2;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLineEdit *txtFile1, *txtSend1, *txtWait1;
    QLineEdit *txtFile2, *txtSend2, *txtWait2;
    QLineEdit *txtFile3, *txtSend3, *txtWait3;
    QLineEdit *txtFile4, *txtSend4, *txtWait4;
    QCheckBox *chkXferOpt;
    QPushButton *btnOk;
    QLineEdit *txtOnErrCH;
    QCheckBox *chkOnError;
    QFrame *Panel1;
    QCheckBox *chkAddCR;
    QCheckBox *chkAddLF;
    QCheckBox *chkLoadingEcho;
    QFrame *Panel2;
    QLabel *Label4;
    QLineEdit *txtTransfer;

    // The four rows of the per-file-type table: pattern, command, wait.
    struct TransferRow {
        QLineEdit *file, *send, *wait;
    };
    std::array<TransferRow, 4> transferRows() const;

    // Its section of the settings file, Transfer.
    void getSettings();
    void WriteSettings();

public slots:
    void btnOkClick();
    void chkXferOptClick();

private:
    NervaWindows &windows_;
    window::HandlerGuard guard_;
};
