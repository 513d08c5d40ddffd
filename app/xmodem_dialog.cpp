/*
 * Turns the dialog's button presses into transfers on the main window's port and shows what the
 * engines report back. Send and Receive go through startTransfer, which has the field's text
 * checked by planTransfer, then loads one of the two engines, attaches it to the main window's
 * port and starts it. From there the engine's signals drive the log, the labels and transfer_,
 * until the end handler gives the port back by parkEngines. A second path follows window
 * activation: gaining it can write the open string, losing it saves the settings and can write the
 * close string. Handlers run through guard_.
 */
#include "xmodem_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "design_font.h"
#include "xmodem_component.h"
#include "ymodem_component.h"
#include "expand_special_chars.h"
#include "ini_file.h"
#include "nerva_com.h"
#include "va_comm.h"
#include "placed_controls.h"

// The order matters: connectHandlers needs the controls and both engines to exist, and FormCreate
// comes last because choosing the protocol already calls into an engine. Both engines start out on
// VaComm2, so neither touches the main window's port before a transfer.
TfrmXModem::TfrmXModem(NervaWindows &windows, window::UserDialogs &dialogs)
    : windows_(windows), dialogs_(dialogs), guard_(dialogs, this) {
    buildLayout();
    VaComm2 = new TVaComm(comm::makeSerialPortDevice, this);
    VaXModem1 = new TVaXModem(this);
    VaXModem1->SetComm(VaComm2);
    VaXModem1->SetMode(TVaTransferMode::tmUpload);
    VaXModem1->SetProtocol(TVaXProtocol::XModem);
    VaYModem1 = new TVaYModem(this);
    VaYModem1->SetComm(VaComm2);
    connectHandlers();
    // Connected directly and not through guard_, because the destructor needs the connection's
    // handle to cut it; changeActive puts the handlers it calls under the guard itself.
    activeWindowFollower_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, &TfrmXModem::followActiveWindow);
    guard_.run([this] { FormCreate(); });
}

TfrmXModem::~TfrmXModem() {
    // Hiding the base dialog while it is destroyed moves the focus; the handlers are gone by then.
    disconnect(activeWindowFollower_);
    // The engines go first: a transfer still running is stopped before the ports go.
    delete VaXModem1;
    delete VaYModem1;
}

void TfrmXModem::buildLayout() {
    setWindowTitle(QStringLiteral("XModem Protocol Transfer"));
    setFont(window::designFont());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(387, 342);

    // Created in tab order: the log, then the buttons and fields as they are tabbed.
    Label4 = window::placedLabel(this, QStringLiteral("Status:"), 16, 8);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(16, 24, 345, 81);
    Memo1->setReadOnly(true);
    // The log only grows by appended lines, so an undo history would cost memory for nothing.
    Memo1->setUndoRedoEnabled(false);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cmdXModemRecieve = window::placedButton(this, QStringLiteral("Receive"), 204, 309, 75, 25);
    cmdXModemAbort = window::placedButton(this, QStringLiteral("Abort"), 26, 309, 74, 25);
    cmdXModemSend = window::placedButton(this, QStringLiteral("Send"), 294, 309, 75, 25);
    Label5 = window::placedLabel(this, QStringLiteral("Filename"), 16, 110);
    txtXModemFileName = window::placedEdit(this, 16, 126, 268, 21);
    Label7 = window::placedLabel(this, QStringLiteral("Protocol"), 16, 154);
    cboXModemProtocol = new QComboBox(this);
    cboXModemProtocol->setGeometry(16, 170, 125, 21);
    // The item's index is what the rest of the dialog passes on, to isBatch, planTransfer and the
    // protocol functions, so the items must stay in the order protocolItems gives them.
    cboXModemProtocol->addItems(xmodemdialog::protocolItems());
    btnXModemBrowes = window::placedButton(this, QStringLiteral("Browse"), 298, 125, 75, 25);
    mnuBrowse = new QMenu(this);
    actBrowseFiles = mnuBrowse->addAction(QStringLiteral("Files to send..."));
    actBrowseFolder = mnuBrowse->addAction(QStringLiteral("Folder to receive into..."));
    cmdOK = window::placedButton(this, QStringLiteral("OK"), 112, 309, 75, 25);
    Label12 = window::placedLabel(this, QStringLiteral("String to send on open"), 16, 230);
    txtStringOnOpen = window::placedEdit(this, 135, 230, 220, 21);
    txtStringOnOpen->setToolTip(QStringLiteral("use #n for special charaters"));
    chkOnOpen = window::placedCheckBox(this, QString(), 360, 230, 20, 17);
    Label13 = window::placedLabel(this, QStringLiteral("Strint to send on close"), 16, 262);
    txtStringOnClose = window::placedEdit(this, 135, 262, 220, 21);
    txtStringOnClose->setToolTip(QStringLiteral("use #n for special charaters"));
    chkOnClose = window::placedCheckBox(this, QString(), 360, 262, 20, 17);
    chkOnComplete = window::placedCheckBox(this, QStringLiteral("Close on transfer complete"), 16, 286, 193, 17);
    chkOverwrite = window::placedCheckBox(this, QStringLiteral("Overwrite existing files"), 215, 286, 160, 17);
    // Stays disabled until cboXModemProtocolChange sees a batch protocol; the XModem path of
    // startTransfer does not read it.
    chkOverwrite->setEnabled(false);

    // Captions and values alternate from here: Label2 shows the packet, Label6 the count, Label11
    // the size and Label10 the name, and the handlers below write to these four.
    Label1 = window::placedLabel(this, QStringLiteral("Packet"), 160, 166);
    Label2 = window::placedLabel(this, QStringLiteral("0"), 204, 166);
    Label3 = window::placedLabel(this, QStringLiteral("Count"), 254, 166);
    Label6 = window::placedLabel(this, QStringLiteral("0"), 298, 166);
    Label9 = window::placedLabel(this, QStringLiteral("Filesize:"), 160, 186);
    Label11 = window::placedLabel(this, QStringLiteral("-"), 216, 186);
    Label8 = window::placedLabel(this, QStringLiteral("Filename: "), 16, 206);
    Label10 = window::placedLabel(this, QStringLiteral("-"), 72, 206);
}

void TfrmXModem::connectHandlers() {
    guard_.connect(cmdXModemSend, &QPushButton::clicked, [this] { cmdXModemSendClick(); });
    guard_.connect(cmdXModemRecieve, &QPushButton::clicked, [this] { cmdXModemRecieveClick(); });
    guard_.connect(cmdXModemAbort, &QPushButton::clicked, [this] { cmdXModemAbortClick(); });
    guard_.connect(cmdOK, &QPushButton::clicked, [this] { cmdOKClick(); });
    guard_.connect(btnXModemBrowes, &QPushButton::clicked, [this] { btnXModemBrowesClick(); });
    guard_.connect(actBrowseFiles, &QAction::triggered, [this] { actBrowseFilesClick(); });
    guard_.connect(actBrowseFolder, &QAction::triggered, [this] { actBrowseFolderClick(); });
    // The activated signal comes from the user's choice only, not from setCurrentIndex, which is
    // why FormCreate calls the handler itself.
    guard_.connect(cboXModemProtocol, &QComboBox::activated, [this] { cboXModemProtocolChange(); });
    connectEngine(VaXModem1);
    connectEngine(VaYModem1);
    // The end and file signals are connected per engine, since a batch has log lines of its own to
    // write before it shares the XModem handlers.
    guard_.connect(VaXModem1, &TVaXModem::OnTransferEnd, [this](QObject *, int code) { VaXModem1TransferEnd(code); });
    guard_.connect(VaXModem1, &TVaXModem::OnFileInfo,
                   [this](QObject *, const QString &name, int size) { VaXModem1FileInit(name, size); });
    guard_.connect(VaYModem1, &TVaYModem::OnTransferEnd, [this](QObject *, int code) { VaYModem1TransferEnd(code); });
    guard_.connect(VaYModem1, &TVaYModem::OnFileInfo,
                   [this](QObject *, const QString &name, int size) { VaYModem1FileInfo(name, size); });
    guard_.connect(VaYModem1, &TVaYModem::OnFileNote, [this](QObject *, const QString &text) { VaYModem1FileNote(text); });
    guard_.connect(VaYModem1, &TVaYModem::OnFileDone,
                   [this](QObject *, const QString &name, qint64 size) { VaYModem1FileDone(name, size); });
}

// Takes the base class of both engines, so start, error and packet signals end in the same
// handlers whichever engine runs.
void TfrmXModem::connectEngine(TVaXYModem *engine) {
    guard_.connect(engine, &TVaXYModem::OnTransferStart, [this] { VaXModem1TransferStart(); });
    guard_.connect(engine, &TVaXYModem::OnError, [this](QObject *, int code, int) { VaXModem1Error(code); });
    guard_.connect(engine, &TVaXYModem::OnPacketEvent,
                   [this](QObject *, int packet, int count) { VaXModem1PacketEvent(packet, count); });
}

// The protocol is not among the settings, so the dialog begins with item 0, XMODEM. The explicit
// call then brings the engine's protocol, the overwrite box and the Browse menu in line with it.
void TfrmXModem::FormCreate() {
    GetSettings();
    cboXModemProtocol->setCurrentIndex(0);
    cboXModemProtocolChange();
}

// Keys and conversions must mirror WriteSettings. A missing key leaves an empty field or an
// unticked box, so no string is sent until the user asks for one.
void TfrmXModem::GetSettings() {
    const settings::IniFile ini(windows_.settingsFile);
    txtXModemFileName->setText(QString::fromLocal8Bit(ini.readString("XModem", "FileName", "")));
    txtStringOnOpen->setText(QString::fromLocal8Bit(ini.readString("XModem", "TextOnOpen", "")));
    txtStringOnClose->setText(QString::fromLocal8Bit(ini.readString("XModem", "TextOnClose", "")));
    chkOnOpen->setChecked(ini.readBool("XModem", "ChkOnOpen", false));
    chkOnClose->setChecked(ini.readBool("XModem", "ChkOnClose", false));
    chkOnComplete->setChecked(ini.readBool("XModem", "ChkOnComplete", false));
}

// Called on deactivation, so hiding the active dialog saves as well. Text is stored in the local
// 8-bit encoding; a character outside that encoding does not survive the round trip.
void TfrmXModem::WriteSettings() {
    settings::IniFile ini(windows_.settingsFile);
    ini.writeString("XModem", "FileName", txtXModemFileName->text().toLocal8Bit());
    ini.writeString("XModem", "TextOnOpen", txtStringOnOpen->text().toLocal8Bit());
    ini.writeString("XModem", "TextOnClose", txtStringOnClose->text().toLocal8Bit());
    ini.writeBool("XModem", "ChkOnOpen", chkOnOpen->isChecked());
    ini.writeBool("XModem", "ChkOnClose", chkOnClose->isChecked());
    ini.writeBool("XModem", "ChkOnComplete", chkOnComplete->isChecked());
}

void TfrmXModem::followActiveWindow() {
    // The dialog stays the program's active window while another program is in front (no
    // active window): coming back to it is no new activation, and going from that program
    // straight to another window of ours still deactivates it.
    const QWidget *active = QApplication::activeWindow();
    // Comparing with active_ lets only real changes through: the signal also comes when the focus
    // moves between other windows, and with no active window neither branch runs.
    if (active == this && !active_)
        changeActive(true);
    else if (active && active != this && active_)
        changeActive(false);
}

void TfrmXModem::changeActive(bool active) {
    // Set first: a report raised by the handler takes the focus, and must not start another.
    active_ = active;
    // The handlers write to the port and the settings file, so they run under the guard here, as
    // the calls from followActiveWindow and hideEvent do not pass through a guarded connection.
    guard_.run([this, active] { active ? FormActivate() : FormDeactivate(); });
}

// Centres the dialog on its first showing only. With an available area of 1920 by 1040 at the
// origin the centre is (959, 519), the dialog's own is (193, 170), and it moves to (766, 349).
void TfrmXModem::showEvent(QShowEvent *event) {
    if (!shownBefore_) {
        shownBefore_ = true;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
    // The newest line is what the user comes back for, wherever the caret was left.
    Memo1->moveCursor(QTextCursor::End);
}

// OK, Abort and a finished transfer that closes the dialog all arrive here through hide(). Since
// active_ is false afterwards, the focus change that follows does not save and send the close
// string a second time.
void TfrmXModem::hideEvent(QHideEvent *event) {
    // Hiding the active dialog deactivates it, before the focus goes elsewhere. A spontaneous
    // hide comes from the window system (another desktop), not from the program.
    if (active_ && !event->spontaneous())
        changeActive(false);
    QDialog::hideEvent(event);
}

// Clears the name, size and counters left by the last transfer, then sends the open string. The
// string comes from the field and not from the settings file, so an edit counts without having
// been saved.
void TfrmXModem::FormActivate() {
    window::setLabelText(Label10, QString());
    window::setLabelText(Label11, QString());
    window::setLabelText(Label2, QStringLiteral("0"));
    window::setLabelText(Label6, QStringLiteral("0"));
    if (chkOnOpen->isChecked())
        windows_.frmTerm->writeToCom(expandSpecialChars(txtStringOnOpen->text().toLocal8Bit()));
}

// Saves whether or not a close string is wanted, and does so first, so that an exception while
// writing to the port could not cost the user the settings.
void TfrmXModem::FormDeactivate() {
    WriteSettings();
    if (chkOnClose->isChecked())
        windows_.frmTerm->writeToCom(expandSpecialChars(txtStringOnClose->text().toLocal8Bit()));
}

// Asks for the one activity that VaXModem1TransferStart begins; startTransfer asks the wider
// engineRunning, because a load blocks the port too.
bool TfrmXModem::transferRunning() const { return windows_.frmTerm->session().running(session::Activity::Transfer); }

void TfrmXModem::startTransfer(bool send) {
    // A second start goes into the log, not into a message box whose loop would sit above
    // the running transfer; the files, mode and port set here belong to that transfer. A load
    // is a transfer of its own on the same port.
    if (windows_.frmTerm->session().engineRunning()) {
        log(QStringLiteral("Transfer already in progress..."));
        return;
    }
    // Planned before any engine is touched, so a refused field leaves engines and port as they
    // were and only adds a log line.
    const xmodemdialog::TransferPlan plan =
        xmodemdialog::planTransfer(cboXModemProtocol->currentIndex(), send, txtXModemFileName->text());
    if (!plan.error.isEmpty()) {
        log(plan.error);
        return;
    }
    const TVaTransferMode mode = send ? TVaTransferMode::tmUpload : TVaTransferMode::tmDownload;
    if (!plan.batch) {
        VaXModem1->SetFileName(plan.fileName);
        VaXModem1->SetMode(mode);
        // The port is attached after the other settings and just before the start; the end handler
        // takes it away again.
        VaXModem1->SetComm(windows_.frmTerm->VaComm1);
        VaXModem1->StartTransfer();
        return;
    }
    // Files and folder are both set each time, which clears what the previous batch left: a
    // receive into /data/in has an empty file list, a send has an empty folder.
    VaYModem1->SetFileNames(plan.files);
    VaYModem1->SetFolder(plan.folder);
    VaYModem1->SetOverwrite(chkOverwrite->isChecked());
    VaYModem1->SetMode(mode);
    VaYModem1->SetComm(windows_.frmTerm->VaComm1);
    VaYModem1->StartTransfer();
}

// Restores the idle state in which neither engine refers to the main window's port. It handles
// both, so callers need not know which one ran.
void TfrmXModem::parkEngines() {
    VaXModem1->SetComm(VaComm2);
    VaYModem1->SetComm(VaComm2);
}

void TfrmXModem::cmdXModemSendClick() { startTransfer(true); }

void TfrmXModem::cmdXModemRecieveClick() { startTransfer(false); }

// Both engines are told to abort, as the dialog does not record which one was started. This comes
// before parking, while the running engine still has the port it was transferring on.
void TfrmXModem::cmdXModemAbortClick() {
    VaXModem1->AbortTransfer();
    VaYModem1->AbortTransfer();
    parkEngines();
    hide();
}

void TfrmXModem::cmdOKClick() {
    parkEngines();
    hide();
}

void TfrmXModem::btnXModemBrowesClick() {
    // A receive creates the file (under a free name when it exists), so the name need not exist.
    const QString file = dialogs_.openFileName(this, QStringLiteral("All Files|*.*|Binary|*.bin"), browseFilterIndex_,
                                               QString(), window::FileRequest{QStringLiteral("bin"), false});
    // An empty result means nothing was chosen, and the field keeps its text. The name goes in
    // unquoted, because planTransfer takes the XModem field literally.
    if (!file.isEmpty())
        txtXModemFileName->setText(file);
}

// The chosen files replace the field's text; fieldText quotes them where needed so that readField
// finds the same names again on Send.
void TfrmXModem::actBrowseFilesClick() {
    const QStringList files = dialogs_.openFileNames(this, QStringLiteral("All Files|*.*|Binary|*.bin"),
                                                     browseFilterIndex_, QString());
    if (!files.isEmpty())
        txtXModemFileName->setText(xmodemdialog::fieldText(files));
}

// Quoting matters for a single folder too: /data/in box written plainly would read as two names,
// and planTransfer would refuse it.
void TfrmXModem::actBrowseFolderClick() {
    const QString folder = dialogs_.folderName(this, QString());
    if (!folder.isEmpty())
        txtXModemFileName->setText(xmodemdialog::fieldText({folder}));
}

// Sets the protocol only on the engine that the item belongs to; the other keeps its last one,
// which does no harm because startTransfer picks the engine by the same index.
void TfrmXModem::cboXModemProtocolChange() {
    const int index = cboXModemProtocol->currentIndex();
    const bool batch = xmodemdialog::isBatch(index);
    if (batch)
        VaYModem1->SetProtocol(xmodemdialog::ymodemProtocol(index));
    else
        VaXModem1->SetProtocol(xmodemdialog::xmodemProtocol(index));
    chkOverwrite->setEnabled(batch);
    // Under YMODEM, Browse asks which of the two it is for; otherwise it picks the one file.
    btnXModemBrowes->setMenu(batch ? mnuBrowse : nullptr);
}

void TfrmXModem::log(const QString &line) { Memo1->appendPlainText(line); }

// Serves both engines. Holding transfer_ is what marks the port as busy with a transfer in the
// main window's session.
void TfrmXModem::VaXModem1TransferStart() {
    transfer_ = windows_.frmTerm->session().begin(session::Activity::Transfer);
    log(QStringLiteral("Transfer started."));
}

// Also the last step of a batch. The session's mark is dropped and the engines parked before
// hide(), because hiding can write the close string to the port, which must come after the
// transfer. The exit code is only logged.
void TfrmXModem::VaXModem1TransferEnd(int ExitCode) {
    transfer_ = {};
    log(QStringLiteral("Transfer ended."));
    log(QStringLiteral("Exitcode: ") + QString::number(ExitCode));
    parkEngines();
    if (chkOnComplete->isChecked())
        hide();
}

// Only logs; the port is given back when the engine reports the transfer's end.
void TfrmXModem::VaXModem1Error(int ErrorCode) { log(QStringLiteral("Error: ") + QString::number(ErrorCode)); }

void TfrmXModem::VaXModem1FileInit(const QString &Name, int Size) {
    window::setLabelText(Label10, Name);
    window::setLabelText(Label11, QString::number(Size));
}

void TfrmXModem::VaXModem1PacketEvent(int Packet, int ByteCount) {
    window::setLabelText(Label2, QString::number(Packet));
    window::setLabelText(Label6, QString::number(ByteCount));
}

// The batch's unfinished file is named first, so the log reads "Failed: a.bin" and then "Transfer
// ended." and the exit code.
void TfrmXModem::VaYModem1TransferEnd(int ExitCode) {
    if (const std::optional<QString> line = batchLog_.transferEnded())
        log(*line);
    VaXModem1TransferEnd(ExitCode);
}

// Comes for each file of a batch, so the counters go back to 0 here; otherwise they would show the
// previous file's last packet until the next packet event.
void TfrmXModem::VaYModem1FileInfo(const QString &Name, int Size) {
    log(batchLog_.fileBegun(Name, Size));
    VaXModem1FileInit(Name, Size);
    VaXModem1PacketEvent(0, 0);
}

void TfrmXModem::VaYModem1FileNote(const QString &Text) { log(Text); }

// Besides giving the line, fileDone clears the file from batchLog_, so the end of the transfer
// does not report it as failed.
void TfrmXModem::VaYModem1FileDone(const QString &Name, qint64 Size) { log(batchLog_.fileDone(Name, Size)); }
