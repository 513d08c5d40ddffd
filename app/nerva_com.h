#pragma once
// The main window: the terminal. It owns the serial port object `VaComm1`, shows what the
// board sends in `mmoTerm` and sends what the user types. Its handlers are connected through
// one guard (window/handler_guard.h), so an error escaping any of them becomes the general
// error report. What the port is doing (received history, the upload's flags, the wait
// ticks, what runs on it) is its port session's (session/port_session.h), which the other
// windows and the uploads' and loader's hosts talk to; the other windows reach its published
// methods directly.
//
// Where things live:
//   nerva_com_layout.cpp   the tool bars, menu, text area, bottom strip and status bar
//   nerva_com.cpp          life cycle and the handlers that open other windows
//   nerva_com_settings.cpp its sections of the settings file
//   nerva_com_port.cpp     port choice and line control, the port list kept up to date,
//                          a lost port opened again
//   nerva_com_start_line.cpp  the port and rate the command line chose
//   nerva_com_display.cpp  received text, the display commands and the keyboard
//   nerva_com_ansi.cpp     the ANSI terminal mode (ansi_screen.cpp paints its screen)
//   nerva_com_log.cpp      the session log, the screen's stamps and hex view, Send Bytes
//   text_upload.cpp, binary_upload.cpp   the two uploads (their pacing is upload/'s, through
//                                        term_upload_host.cpp)

#include <QByteArray>
#include <QElapsedTimer>
#include <QMainWindow>
#include <functional>
#include <memory>

#include "comm_device.h"
#include "port_list.h"
#include "csi_spotter.h"
#include "display_options.h"
#include "hex_dump.h"
#include "line_stamper.h"
#include "send_bytes_dialog.h"
#include "session_log.h"
#include "nerva_windows.h"
#include "port_session.h"
#include "terminal_display.h"
#include "handler_guard.h"

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;
class TVaComm;
class AnsiScreen;
class TerminalDocument;
class TerminalView;
namespace window {
class UserDialogs;
} // namespace window

namespace settings {
class IniFile;
} // namespace settings

namespace ansi {
class AnsiTerminal;
} // namespace ansi

namespace comm {
class PortListWatch;
class PortReconnect;
} // namespace comm

class TfrmTerm : public QMainWindow {
    Q_OBJECT
public:
    // `makeDevice` gives the serial device under `VaComm1` (tests hand in fakes).
    TfrmTerm(NervaWindows &windows, window::UserDialogs &dialogs, comm::DeviceFactory makeDevice);
    ~TfrmTerm() override;

    TVaComm *VaComm1;

    // The controls the other windows, the tests and the pictures reach.
    QToolButton *ToolButton4, *ToolButton9, *ToolButton11, *ToolButton12;
    QToolButton *spdConnect;
    QComboBox *cboPort, *cboBaudRate, *cboStopBits, *cboDataBits;
    TerminalView *mmoTerm;
    QPushButton *btnCancel;
    QProgressBar *ProgressBar1;
    QLabel *staBar1Panel0;
    QAction *ResendText1, *Clearscreen1, *Sendx;
    QAction *Font1, *Echo1, *RefreshPorts1, *mnuCtrl;
    QAction *Reset1, *DTRlow1, *HWFlow1, *Reconnect1;
    QAction *mnuAnsi; // Settings > "ANSI Terminal"
    QAction *LogToFile1, *SendBytes1;  // File > "Log to File...", "Send Bytes..."
    QAction *mnuTimestamps, *mnuHex;   // Settings > "Show Timestamps", "Show as Hex"

    // What the port is doing: what the board sent, the upload's flags, the wait ticks, and
    // what runs on it (an upload, a load, a transfer).
    session::PortSession &session() { return session_; }
    const session::PortSession &session() const { return session_; }

    static const QStringList &baudRates();

    // The open-file dialog of the uploads: its first folder.
    QString dlgOpenInitialDir;

    // Published methods the other windows call.
    void WriteSettings();
    void showText(const QByteArray &text);
    void writeToCom(const QByteArray &text);
    void SendTextFile();
    void SendBinaryFile();

    // Received text with the screen-clear sequences acted on.
    void showRxText(const QByteArray &text);
    // The port's name at a position of the port box; empty for "<none>" or no such item.
    QString portNumberOf(int position) const;
    // DTR the other way round from the "&DTR low" mark for `ms`, blocking, then back: the
    // board's reset, given by Reset and by the loader. `onPulse` runs once the pulse began.
    void pulseDtr(int ms, const std::function<void()> &onPulse = {});
    // Where the port list takes what the system tells of its ports (tests and pictures
    // stand in adapters of their own); the list is filled anew from it.
    void setPortRecords(std::function<QList<comm::PortRecord>()> records);
    // The port list follows the adapters plugged in and out: filled anew now, keeping what
    // the box shows, unless the list is open or typed into; then once it no longer is.
    void followPortList();
    // Opens the port's device again once it comes back after it went away.
    comm::PortReconnect &reconnect() const { return *reconnect_; }
    // The window is closing: waits of the uploads and the loader end.
    bool closing() const { return closing_; }
    // What the terminal holds, received text still waiting to be painted included.
    QByteArray terminalText();
    // A line of the program's own at the end of the terminal.
    void showNotice(const QString &text);

    // The session log: started (any log open before is closed first), false with the
    // report given when the file cannot be opened; stopped with everything in the file.
    bool startLog(const sessionlog::LogChoice &choice);
    void stopLog();
    const sessionlog::SessionLog *sessionLog() const { return log_.get(); }
    // File > "Send Bytes...", made at its first showing.
    SendBytesDialog *sendBytesDialog() const { return sendBytes_; }

    QColor terminalBackground() const;
    QColor terminalFontColour() const;

signals:
    // The window has closed: the program ends (open dialogs do not keep it running).
    void closed();

public slots:
    void Settings1Click();
    void SendxClick();
    void spdConnectClick();
    void RefreshPorts1Click();

private slots:
    void FormCreate();
    void FormActivate();
    void FormResize();
    void About1Click();

    void cboPortChange();
    void cboPortEdited();
    void cboBaudRateChange();
    void cboStopBitsChange();
    void cboDataBitsChange();
    void HWFlow1Click();
    void DTRlow1Click();
    void Reset1Click();
    void Reconnect1Click();

    void SendText1Click();
    void ResendText1Click();
    void CancelSend1Click();
    void SendBinary1Click();
    void ToolButton9Click();
    void BinaryConvertParams1Click();
    void ToolButton11Click();
    void ToolButton12Click();

    void VaComm1RxChar();
    void mmoTermKeyPress(char &key);
    void Clearscreen1Click();
    void Echo1Click();
    void mnuCtrlClick();
    void mnuAnsiClick();
    void Font1Click();
    void Background1Click();
    void LogToFile1Click();
    void SendBytes1Click();
    void mnuTimestampsClick();
    void mnuHexClick();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The controls only this window uses.
    QToolBar *ToolBar1;
    QToolButton *ToolButton1, *ToolButton2, *ToolButton3;
    QAction *ToolButton5;
    QToolButton *ToolButton6;
    QAction *ToolButton7;
    QToolButton *ToolButton8;
    QAction *ToolButton10;
    QToolBar *ToolBar2;
    QWidget *pnlBot;
    QLabel *staBar1Panel1;
    QMenu *File1, *Settings1, *Serial1;
    QAction *SendText1, *CancelSend1, *SendBinary1;
    QAction *exttransfer1, *Background1, *BinaryConvertParams1;
    QAction *About1;

    // The open-file dialog of the uploads: its filter (1-based, as stored).
    int dlgOpenFilterIndex = 1;

    void getSettings();
    void reSetAll();
    void PortChange();
    void setTerminalBackground(const QColor &colour);
    void setTerminalFontColour(const QColor &colour);

    void buildLayout();
    void buildToolBar1();
    void buildToolBar2();
    void buildMenu();
    void buildBottom();
    void connectHandlers();
    // A check item whose mark only its handler changes.
    void connectCheckItem(QAction *item, void (TfrmTerm::*handler)());
    void applyStopBits();
    // The open-file dialog of both uploads; the file chosen becomes the status bar's file.
    bool chooseUploadFile();
    // The ports the port box lists now, in its order.
    QList<comm::PortEntry> listedPorts() const;
    // Where the text transfer and loader dialogs open: half the window's width in, a quarter down.
    void placeBeside(QWidget *dialog) const;
    void setOuterBounds(const QRect &bounds);
    // Closes an open port, names the port and opens it again; the terminal gets the focus.
    void switchPort(const QString &name);
    // The command line's port and rate in place of the stored ones; the port is opened.
    void applyStartLine();
    // Every open of the port by the user: the reconnect learns the device it stands on.
    void openPort();
    void connectPortWatch();
    void VaComm1Error(const QString &text);
    void VaComm1Reopened(const QString &name);
    void VaComm1NotReopened(const QString &name, const QString &error);
    // Nothing is still ending on a lost port: no upload, load or transfer.
    bool portFreeToReopen() const;

    void setUpDisplay();
    display::DisplayOptions displayOptions() const;
    void syncDisplayLength();
    void schedulePaint();
    void paintDisplay();

    // The ANSI terminal mode: on while `ansi_` is there.
    void setAnsiMode(bool on);
    void resizeAnsiScreen();
    void showOnAnsiTerminal(QByteArrayView bytes);
    void feedAnsiTerminal();
    void ansiKeyPress(const QKeyEvent &event);
    // What the terminal's state has for the board after typing, sent (and echoed).
    void sendAnsiTyped();
    // Shift+Insert, Ctrl+Shift+V (and any paste in the ANSI mode); false leaves it to the editor.
    bool pasteAsTyped(const QString &text);
    // Says once a connection that the ANSI mode would show what the designed display cannot.
    void spotAnsiSequences(const QByteArray &piece);

    // The session log and the screen's stamps and hex view (nerva_com_log.cpp).
    void connectLogHandlers();
    void connectTransferNotes();
    void applyLogStartLine();
    void closePort(); // the port closed, and the log told so
    void checkLog();  // a log whose write failed is stopped and reported, once
    void logReceived(const QByteArray &piece);
    void logSent(QByteArrayView bytes);
    void logNote(const QString &text);
    void logPortOpen(const QString &how);
    void logPortError(const QString &text);
    // Received text onto the screen: as hex rows, stamped, or as it came.
    void showReceived(const QByteArray &piece);
    void applyHexRows();
    void hexViewCleared();
    bool sendTypedBytes(const QString &entry, SendBytesDialog::Form form);
    void readLogSettings(const settings::IniFile &ini);
    void writeLogSettings(settings::IniFile &ini);

    NervaWindows &windows_;
    window::UserDialogs &dialogs_;
    session::PortSession session_;
    window::HandlerGuard guard_;
    bool firstActivation_ = false;
    bool closing_ = false;
    QComboBox *typedInto_ = nullptr; // the line-setting box being typed into, if any
    std::function<QList<comm::PortRecord>()> portRecords_ = comm::systemPortRecords;
    comm::PortListWatch *portWatch_ = nullptr;
    QTimer *portListRetry_ = nullptr; // the list was open or typed into when ports changed
    comm::PortReconnect *reconnect_ = nullptr;
    bool portTyped_ = false;         // the port box's text was typed since it was last used
    QMetaObject::Connection typingEnds_;
    display::TerminalDisplay display_;
    std::unique_ptr<TerminalDocument> document_;
    QTimer *paintTimer_ = nullptr;
    QElapsedTimer lastPaint_; // when received text was last put on the screen
    std::unique_ptr<ansi::AnsiTerminal> ansi_;
    std::unique_ptr<AnsiScreen> ansiScreen_;
    QByteArray ansiWaiting_; // received while a paint is held, for the terminal with the paint
    display::CsiSpotter csiSpotter_;
    bool ansiHintShown_ = false; // since the port was last opened
    std::unique_ptr<sessionlog::SessionLog> log_;
    QTimer *logFlush_ = nullptr;
    sessionlog::LogChoice logChoice_; // the last one made, kept in the settings
    QString logFolder_;               // where the log's file dialog opens
    sessionlog::LineStamper screenStamper_;
    sessionlog::Timestamps screenStamps_{sessionlog::TimestampStyle::TimeOfDay};
    sessionlog::HexDump hexDump_;
    display::TerminalEdit hexPending_; // hex rows waiting for the next paint
    SendBytesDialog *sendBytes_ = nullptr;
    SendBytesDialog::Form sendForm_ = SendBytesDialog::Form::HexPairs;
    QStringList sendHistory_; // newest first
};
