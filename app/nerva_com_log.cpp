// The main window's session log and the screen's stamps and hex view: every received byte
// goes to the log before the display sees it, whatever the display then does with it (an
// upload suppressing it, the size limit, control characters, the ANSI screen); what is sent
// goes there from each place that sends what the user typed or uploaded; the port's open,
// close, loss and return and the start and end of a transfer are lines of their own.
// Also File > "Send Bytes...".

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <functional>

#include "ansi_terminal.h"
#include "ini_file.h"
#include "log_file_dialog.h"
#include "loader_dialog.h"
#include "nerva_com.h"
#include "port_settings.h"
#include "send_bytes_dialog.h"
#include "send_history.h"
#include "terminal_document.h"
#include "typed_bytes.h"
#include "va_comm.h"
#include "xmodem_component.h"
#include "xmodem_dialog.h"
#include "ymodem_component.h"

using sessionlog::LogChoice;
using sessionlog::LogFormat;
using sessionlog::TimestampStyle;

namespace {
// Twice a second: a killed program loses at most the last second of its log.
constexpr int kLogFlushMs = 500;
// The designed display's size limit, which the hex rows keep too.
constexpr qsizetype kTerminalLimit = 64000;
// A cut keeps far less than the limit allows, so the text can grow for a long while before the
// next cut; cutting back to just the limit would mean a cut at nearly every paint.
constexpr qsizetype kTerminalKept = 16384;

QString protocolName(TVaXProtocol protocol) {
    switch (protocol) {
    case TVaXProtocol::XModem:
        return QStringLiteral("XMODEM");
    case TVaXProtocol::XModem1K:
        return QStringLiteral("XMODEM-1K");
    case TVaXProtocol::XModemG:
        return QStringLiteral("XMODEM-G");
    }
    // A protocol not listed above gives an empty name, so the note then shows an empty pair of
    // brackets or ends in "by ".
    return QString();
}

QString transferName(const TVaXModem &engine, bool load) {
    if (load)
        return QStringLiteral("Load of %1 by %2").arg(engine.FileName(), protocolName(engine.Protocol()));
    const bool send = engine.Mode() == TVaTransferMode::tmUpload;
    return QStringLiteral("XModem %1 %2 (%3)")
        .arg(send ? QStringLiteral("send of") : QStringLiteral("receive into"), engine.FileName(),
             protocolName(engine.Protocol()));
}

// The rows' change on the ANSI screen: the unfinished row, which may have wrapped onto more
// lines, erased from its first column to the screen's end. The cursor moves by sequences, not
// by CR, which "Add LF" would turn into a line end.
QByteArray ansiRowsChange(const sessionlog::HexDump::Change &change, int columns) {
    QByteArray bytes;
    if (change.removeBack > 0) {
        // The last byte taken back sits on the cursor's line, hence the minus one: with 80
        // columns, 80 bytes give 79 / 80 = 0 lines up and 81 give 1. qMax keeps a width of 0 from
        // dividing by zero.
        const qsizetype linesUp = (change.removeBack - 1) / qMax(1, columns);
        bytes = QByteArrayLiteral("\x1b[G");
        if (linesUp > 0)
            bytes += "\x1b[" + QByteArray::number(linesUp) + 'A';
        bytes += QByteArrayLiteral("\x1b[J");
    }
    return bytes + change.append;
}

// The rows' change added to what waits for the next paint.
void addHexChange(display::TerminalEdit &pending, const sessionlog::HexDump::Change &change) {
    // Bytes still waiting are taken back first, as the document has not seen them. With 10
    // waiting, a removeBack of 4 leaves 6; a removeBack of 15 drops all 10 and adds the other 5 to
    // what the document must remove.
    if (change.removeBack <= pending.append.size()) {
        pending.append.chop(change.removeBack);
    } else {
        pending.removeBack += change.removeBack - pending.append.size();
        pending.append.clear();
    }
    pending.append += change.append;
}

// Settings values lose their outer blanks; entries keep theirs inside quotes.
QByteArray quoted(const QString &entry) { return '"' + entry.toUtf8() + '"'; }

// Strips one outer pair only, so quotes typed inside an entry survive. The size check keeps a lone
// quote, which both starts and ends with one, from counting as a pair.
QString unquoted(const QByteArray &value) {
    const bool inQuotes = value.size() >= 2 && value.startsWith('"') && value.endsWith('"');
    return QString::fromUtf8(inQuotes ? value.mid(1, value.size() - 2) : value);
}
} // namespace

void TfrmTerm::connectLogHandlers() {
    connectCheckItem(LogToFile1, &TfrmTerm::LogToFile1Click);
    guard_.connect(SendBytes1, &QAction::triggered, [this] { SendBytes1Click(); });
    connectCheckItem(mnuTimestamps, &TfrmTerm::mnuTimestampsClick);
    connectCheckItem(mnuHex, &TfrmTerm::mnuHexClick);
    // Only created here: startLog starts the timer, and stopLog and checkLog stop it, so it runs
    // only while a log is open.
    logFlush_ = new QTimer(this);
    logFlush_->setInterval(kLogFlushMs);
    // The check after the flush finds a failed write even when nothing more is received or sent.
    guard_.connect(logFlush_, &QTimer::timeout, [this] {
        if (log_)
            log_->flush();
        checkLog();
    });
}

void TfrmTerm::connectTransferNotes() {
    // The name is a function, called when the signal arrives, so the note shows the file and
    // protocol the engine has at that moment and not those at connection time. Both handlers hold
    // a copy of it, since they outlive this call.
    const auto follow = [this](TVaProtocol *engine, const std::function<QString()> &name) {
        guard_.connect(engine, &TVaProtocol::OnTransferStart, [this, name] { logNote(name() + QStringLiteral(" started")); });
        guard_.connect(engine, &TVaProtocol::OnTransferEnd, [this, name](QObject *, int exitCode) {
            logNote(name() + QStringLiteral(" ended, exit code %1").arg(exitCode));
        });
    };
    TVaXModem *file = windows_.frmXModem->VaXModem1;
    TVaYModem *batch = windows_.frmXModem->VaYModem1;
    TVaXModem *load = windows_.frmLoader->VaXModem2;
    follow(file, [file] { return transferName(*file, false); });
    follow(batch, [batch] {
        return xmodemdialog::batchTransferName(batch->Mode() == TVaTransferMode::tmUpload, batch->FileNames(),
                                               batch->Folder(), batch->Protocol());
    });
    follow(load, [load] { return transferName(*load, true); });
}

// One menu item does both: with a log open it closes it, otherwise it asks for the file and then
// for the way to log. Cancelling either dialog starts nothing and leaves the remembered choice and
// folder as they were.
void TfrmTerm::LogToFile1Click() {
    if (log_) {
        stopLog();
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString name = QStringLiteral("nervaterm-%1.log").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    int filterIndex = 1;
    const QString file =
        dialogs_.openFileName(this, QStringLiteral("Log files|*.log|All Files|*.*"), filterIndex,
                              QDir(logFolder_.isEmpty() ? QDir::homePath() : logFolder_).filePath(name),
                              window::FileRequest{QStringLiteral("log"), false});
    if (file.isEmpty())
        return;
    LogChoice asked = logChoice_;
    asked.path = file;
    LogFileDialog how(this, asked);
    if (how.exec() != QDialog::Accepted)
        return;
    // Remembered before the file is opened, so the choice and folder are offered again even when
    // opening fails.
    logChoice_ = how.choice();
    logFolder_ = QFileInfo(file).absolutePath();
    startLog(logChoice_);
}

// Closes a log already open, then opens the new one. A failed open shows as an empty log_ with the
// reason in error; it is reported here, so callers need not report it again.
bool TfrmTerm::startLog(const LogChoice &choice) {
    stopLog();
    QString error;
    log_ = sessionlog::SessionLog::open(choice, QDateTime::currentMSecsSinceEpoch(), error);
    LogToFile1->setChecked(bool(log_));
    if (!log_) {
        guard_.report(error);
        return false;
    }
    logFlush_->start();
    logNote(QStringLiteral("Log started"));
    // A log started in the middle of a session would otherwise not say which port and line
    // settings its bytes belong to.
    if (VaComm1->Active())
        logPortOpen(QStringLiteral("is open"));
    return true;
}

void TfrmTerm::stopLog() {
    if (!log_)
        return;
    log_->note(QStringLiteral("Log closed"), QDateTime::currentMSecsSinceEpoch());
    log_->flush();
    // Checked while the log still exists, so a failure in the closing note or the flush is
    // reported and not lost with the object. checkLog may already have dropped the log, and the
    // reset below then changes nothing.
    checkLog();
    log_.reset();
    logFlush_->stop();
    LogToFile1->setChecked(false);
}

// Called after each write and flush in this class's log methods. The error text is copied out
// first because the log that holds it is destroyed before the report.
void TfrmTerm::checkLog() {
    if (!log_ || !log_->failed())
        return;
    // Stopped before the report, whose wait goes on receiving: one report, then no log.
    const QString error = log_->error();
    log_.reset();
    logFlush_->stop();
    LogToFile1->setChecked(false);
    guard_.report(error);
}

void TfrmTerm::logReceived(const QByteArray &piece) {
    if (!log_)
        return;
    log_->received(piece, QDateTime::currentMSecsSinceEpoch());
    checkLog();
}

// Called for sent bytes whatever logChoice_.logSent says; the choice went to the log when it was
// opened, and no test of it is made here.
void TfrmTerm::logSent(QByteArrayView bytes) {
    if (!log_)
        return;
    log_->sent(bytes, QDateTime::currentMSecsSinceEpoch());
    checkLog();
}

void TfrmTerm::logNote(const QString &text) {
    if (!log_)
        return;
    log_->note(text, QDateTime::currentMSecsSinceEpoch());
    checkLog();
}

void TfrmTerm::logPortOpen(const QString &how) {
    // The enumerators follow the positions of the data bits box, which starts at 4 bits: Five is 1
    // and gives 5, position 4 gives 8.
    const int dataBits = int(VaComm1->Databits()) + 4;
    const int stopBits = VaComm1->Stopbits() == comm::StopBits::One ? 1 : 2;
    logNote(QStringLiteral("Port %1 %2: %3 baud, %4 data bits, %5 stop bit%6")
                .arg(VaComm1->PortName(), how)
                .arg(VaComm1->UserBaudrate())
                .arg(dataBits)
                .arg(stopBits)
                .arg(stopBits == 1 ? QString() : QStringLiteral("s")));
}

void TfrmTerm::logPortError(const QString &text) {
    logNote(VaComm1->DeviceLost() ? QStringLiteral("Port %1 went away: %2").arg(VaComm1->PortName(), text)
                                  : QStringLiteral("Port error: %1").arg(text));
}

// Takes one of three ways: hex rows, stamped text or plain text. Hex rows go to the ANSI screen at
// once, but for the designed display they are gathered in hexPending_ until applyHexRows puts them
// into the document.
void TfrmTerm::showReceived(const QByteArray &piece) {
    // Handed on as a function, so the time is read when a stamp is asked for. It gives empty bytes
    // with timestamps off, which lets the hex rows use the same call either way.
    const auto stamp = [this] {
        return mnuTimestamps->isChecked()
                   ? screenStamps_.text(QDateTime::currentMSecsSinceEpoch())
                   : QByteArray();
    };
    if (mnuHex->isChecked()) {
        const sessionlog::HexDump::Change change = hexDump_.add(piece, stamp);
        if (ansi_) {
            showOnAnsiTerminal(ansiRowsChange(change, ansi_->columns()));
            return;
        }
        addHexChange(hexPending_, change);
        schedulePaint();
        return;
    }
    if (!mnuTimestamps->isChecked()) {
        showRxText(piece);
        return;
    }
    QByteArray stamped;
    screenStamper_.add(piece, stamp, stamped);
    showRxText(stamped);
}

void TfrmTerm::applyHexRows() {
    if (hexPending_.removeBack == 0 && hexPending_.append.isEmpty())
        return;
    const QByteArray &shown = document_->text();
    // Measures the text before the waiting rows are added, so the document can stand above the
    // limit until a later call with something to apply.
    if (shown.size() > kTerminalLimit) {
        // Cut at a row's start, so no half row stays at the top.
        const qsizetype rowStart = shown.indexOf('\n', shown.size() - kTerminalKept);
        // With 70000 bytes shown the search starts at 53616; a line end found at 53650 removes
        // 53651 bytes and keeps 16349. With no line end in that tail nothing is cut.
        hexPending_.removeFront = rowStart < 0 ? 0 : rowStart + 1;
    }
    hexPending_.caretToEnd = true;
    document_->apply(hexPending_);
    hexPending_ = {};
    // The rows went into the document without passing through display_, so it has to be told the
    // new length.
    display_.setLength(document_->text().size());
}

void TfrmTerm::mnuTimestampsClick() {
    mnuTimestamps->setChecked(!mnuTimestamps->isChecked());
    // A new stamper starts without what the old one remembered of the line in progress.
    screenStamper_ = sessionlog::LineStamper();
}

void TfrmTerm::mnuHexClick() {
    mnuHex->setChecked(!mnuHex->isChecked());
    paintDisplay(); // what waits is shown as it came
    // Done after the paint, since waiting changes still refer to the old rows. Without the restart
    // the next bytes would continue an unfinished row and could take back text that now follows
    // it.
    hexDump_.restart();
    // The rows start on a line of their own, and what follows them too.
    if (ansi_) {
        const QByteArray lineStart = ansi_->cursorColumn() > 0 ? QByteArrayLiteral("\r\n") : QByteArray();
        if (!lineStart.isEmpty())
            showOnAnsiTerminal(lineStart);
        return;
    }
    const QByteArray &shown = terminalText();
    if (!shown.isEmpty() && !shown.endsWith('\n')) {
        hexPending_.append = QByteArrayLiteral("\r\n");
        paintDisplay();
    }
}

// Both must go together: a waiting removeBack counts bytes of rows that are no longer shown, and
// the dump would still expect its unfinished row to be there.
void TfrmTerm::hexViewCleared() {
    hexDump_.restart();
    hexPending_ = {};
}

void TfrmTerm::SendBytes1Click() {
    // Built on first use and kept, so history and form are handed over once here; after that
    // sendTypedBytes keeps the history up to date.
    if (!sendBytes_) {
        sendBytes_ = new SendBytesDialog(this, [this](const QString &entry, SendBytesDialog::Form form) {
            // Stays false unless sendTypedBytes returns true, so the dialog is not told of a send
            // that was cut short.
            bool sent = false;
            guard_.run([&] { sent = sendTypedBytes(entry, form); });
            return sent;
        });
        sendBytes_->setHistory(sendHistory_);
        sendBytes_->setForm(sendForm_);
    }
    sendBytes_->show();
    sendBytes_->raise();
    sendBytes_->activateWindow();
}

// Sends the whole entry or nothing: it must parse, hold at least one byte, fit the output queue
// and find the port open. It runs from the dialog's callback, so sendBytes_ is set when it is used
// as the parent of the messages.
bool TfrmTerm::sendTypedBytes(const QString &entry, SendBytesDialog::Form form) {
    sendForm_ = form;
    const sessionlog::TypedBytes typed = form == SendBytesDialog::Form::HexPairs ? sessionlog::readHexPairs(entry)
                                                                                 : sessionlog::readEscapedText(entry);
    if (!typed.ok()) {
        dialogs_.showMessage(sendBytes_,
                             QStringLiteral("Nothing sent: at position %1, %2").arg(typed.faultPosition).arg(typed.fault));
        return false;
    }
    if (typed.bytes.isEmpty())
        return false;
    if (typed.bytes.size() > comm::kWriteBufferSize) {
        dialogs_.showMessage(sendBytes_, QStringLiteral("Nothing sent: %1 bytes are more than the output queue holds (%2)")
                                             .arg(typed.bytes.size())
                                             .arg(comm::kWriteBufferSize));
        return false;
    }
    if (!VaComm1->Active()) {
        dialogs_.showMessage(sendBytes_, QStringLiteral("Open COM port for this operation"));
        return false;
    }
    // Written first, so the bytes are logged, echoed and put in the history only once WriteText
    // has returned.
    VaComm1->WriteText(typed.bytes);
    logSent(typed.bytes);
    if (Echo1->isChecked())
        showText(typed.bytes);
    // Keeps the entry as typed, not its bytes, so it can be edited and sent again.
    sendHistory_ = sessionlog::withEntry(sendHistory_, entry);
    sendBytes_->setHistory(sendHistory_);
    return true;
}

void TfrmTerm::readLogSettings(const settings::IniFile &ini) {
    logFolder_ = QString::fromLocal8Bit(ini.readString("Log", "Folder", ""));
    logChoice_.format = ini.readInteger("Log", "Format", 0) == 1 ? LogFormat::Raw : LogFormat::Text;
    logChoice_.append = ini.readBool("Log", "Append", true);
    const int timestamps = ini.readInteger("Log", "Timestamps", int(TimestampStyle::DateAndTime));
    // The number is checked before the cast, so a hand-edited value such as 9 or -1 becomes
    // DateAndTime and not an enumerator that does not exist.
    logChoice_.timestamps = timestamps >= 0 && timestamps <= int(TimestampStyle::SinceStart) ? TimestampStyle(timestamps)
                                                                                             : TimestampStyle::DateAndTime;
    logChoice_.logSent = ini.readBool("Log", "Sent", false);
    mnuTimestamps->setChecked(ini.readBool("Log", "ShowTimestamps", false));
    mnuHex->setChecked(ini.readBool("Log", "ShowHex", false));
    sendForm_ = ini.readInteger("Log", "SendForm", 0) == 1 ? SendBytesDialog::Form::Text : SendBytesDialog::Form::HexPairs;
    // Emptied first, so reading the settings again does not double the list.
    sendHistory_.clear();
    for (qsizetype i = 1; i <= sessionlog::kSendHistoryLength; ++i) {
        const QByteArray key = "Sent" + QByteArray::number(i);
        const QByteArray value = ini.readString("Log", key, "");
        if (!value.isEmpty())
            sendHistory_.append(unquoted(value));
    }
}

// Writes the keys readLogSettings reads. Only the log's folder is kept, not its path, so a log is
// not resumed by the settings alone.
void TfrmTerm::writeLogSettings(settings::IniFile &ini) {
    ini.writeString("Log", "Folder", logFolder_.toLocal8Bit());
    ini.writeInteger("Log", "Format", logChoice_.format == LogFormat::Raw ? 1 : 0);
    ini.writeBool("Log", "Append", logChoice_.append);
    // The enumerator's number is what the file holds; reordering TimestampStyle would change the
    // meaning of settings already saved.
    ini.writeInteger("Log", "Timestamps", int(logChoice_.timestamps));
    ini.writeBool("Log", "Sent", logChoice_.logSent);
    ini.writeBool("Log", "ShowTimestamps", mnuTimestamps->isChecked());
    ini.writeBool("Log", "ShowHex", mnuHex->isChecked());
    ini.writeInteger("Log", "SendForm", int(sendForm_));
    for (qsizetype i = 1; i <= sessionlog::kSendHistoryLength; ++i) {
        const QByteArray key = "Sent" + QByteArray::number(i);
        // Keys count from 1 and the list from 0, so Sent1 holds at(0). Keys past the end of the
        // list are blanked only if they hold something, or old entries would return at the next
        // start.
        if (i <= sendHistory_.size())
            ini.writeString("Log", key, quoted(sendHistory_.at(i - 1)));
        else if (!ini.readString("Log", key, "").isEmpty()) // an entry of a longer list before
            ini.writeString("Log", key, "");
    }
}

void TfrmTerm::applyLogStartLine() {
    // Connected before the early return, as a log started later from the menu needs the transfer
    // notes too.
    connectTransferNotes();
    const StartLine &line = windows_.startLine;
    if (line.logTimestamps)
        logChoice_.timestamps = TimestampStyle::DateAndTime;
    if (line.logFile.isEmpty())
        return;
    // The remaining options change a copy, so a log asked for at the start leaves the remembered
    // format and append choice alone.
    LogChoice choice = logChoice_;
    choice.path = line.logFile;
    choice.append = true;
    choice.format = line.logRaw ? LogFormat::Raw : LogFormat::Text;
    // A file name alone gives text without timestamps. With logTimestamps the style set above
    // stays, and with logRaw alone the stored style is passed on unchanged.
    if (!line.logTimestamps && !line.logRaw)
        choice.timestamps = TimestampStyle::None;
    startLog(choice);
}
