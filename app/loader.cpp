/*
 * Turns a hex file into a binary image and sends it by XModem to a board's boot loader. Send
 * converts the file, checks the main window's port, runs the boot handshake on it and then lends
 * it to the XModem engine. The handshake reaches the port, the received bytes and the dialog's
 * ticks through DialogLoaderHost. The engine's signals fill in the labels, and its end gives the
 * port back and closes the dialog. Outside a transfer the engine is attached to VaComm3, the
 * dialog's own port.
 */
#include "loader.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <stdexcept>

#include "design_font.h"
#include "xmodem_component.h"
#include "boot_handshake.h"
#include "hex_conversion.h"
#include "nerva_com.h"
#include "va_comm.h"
#include "placed_controls.h"
#include "message_wait.h"

namespace {
// The engine's own words for a second start, used for the whole load.
constexpr const char *kTransferInProgress = "Transfer already in progress...";

// The handshake runs on the main window's port and what it receives, with the dialog's ticks.
class DialogLoaderHost : public LoaderHost {
public:
    DialogLoaderHost(TfrmLoader &loader, TfrmTerm &term) : loader_(loader), term_(term) {}
    void pulseDtr(int ms) override { term_.pulseDtr(ms); }
    void writeToPort(const QByteArray &bytes) override { term_.VaComm1->WriteText(bytes); }
    void waitForMessages() override { window::waitForMessages(); }
    // The main window has reported a device that went away already.
    bool boardReachable() const override { return !term_.closing() && !term_.VaComm1->DeviceLost(); }
    // A reference to the terminal's own buffer, not a copy: a change made through it shows there
    // too.
    QByteArray &received() override { return term_.RxHistory; }
    void restartTicks() override { loader_.LoaderTicks = 0; }
    // The count grows only when Timer1's timeout is delivered, so a wait has to let messages
    // through between two readings.
    std::int32_t ticks() const override { return loader_.LoaderTicks; }

private:
    TfrmLoader &loader_;
    TfrmTerm &term_;
};
} // namespace

// The widgets, the engine and the timer must exist before connectHandlers, which uses their
// pointers.
TfrmLoader::TfrmLoader(NervaWindows &windows, window::UserDialogs &dialogs)
    : converterPath(findConverter(QCoreApplication::applicationDirPath())),
      windows_(windows), dialogs_(dialogs), guard_(dialogs, this) {
    buildLayout();
    VaComm3 = new TVaComm(comm::makeSerialPortDevice, this);
    VaXModem2 = new TVaXModem(this);
    VaXModem2->SetProtocol(TVaXProtocol::XModem);
    VaXModem2->SetMode(TVaTransferMode::tmUpload);
    VaXModem2->SetComm(VaComm3);
    Timer1 = new QTimer(this);
    // At 10 ms a tick, 100 ticks are about one second. The timer runs on between loads, so a wait
    // is measured from restartTicks.
    Timer1->setInterval(10);
    Timer1->setTimerType(Qt::PreciseTimer);
    connectHandlers();
    Timer1->start();
}

// Left to QObject, the children would go in the order they were added, VaComm3 before the engine.
// The explicit delete also takes the engine off the parent's list, so it is not deleted twice.
TfrmLoader::~TfrmLoader() {
    // The engine goes first: a transfer still running is stopped before the ports go.
    delete VaXModem2;
}

void TfrmLoader::buildLayout() {
    setWindowTitle(QStringLiteral("Loader"));
    setFont(window::designFont());
    resize(349, 213);
    Label1 = window::placedLabel(this, QStringLiteral("This loader is designed to create a binary file from a hex file and then"), 9, 8);
    Label2 = window::placedLabel(this, QStringLiteral("download to Nerva700 using the 1.1 Boot Loader"), 9, 23);
    // Created in tab order.
    txtLoadAddress = window::placedEdit(this, 8, 88, 73, 21, QStringLiteral("1d008000"));
    txtFlashSize = window::placedEdit(this, 96, 88, 73, 21, QStringLiteral("512"));
    cmdOk = window::placedButton(this, QStringLiteral("Send"), 256, 145, 75, 25);
    txtXModemFileName = window::placedEdit(this, 8, 43, 321, 21, QStringLiteral("hex file"));
    cmdBrowse = window::placedButton(this, QStringLiteral("Browse"), 254, 70, 75, 25);
    cmdCancel = window::placedButton(this, QStringLiteral("Cancel"), 173, 145, 75, 25);
    window::placedLabel(this, QStringLiteral("Load Address"), 8, 72);
    window::placedLabel(this, QStringLiteral("Flash Size K"), 96, 72);
    Label3 = window::placedLabel(this, QStringLiteral("Packet"), 11, 117);
    Label4 = window::placedLabel(this, QStringLiteral("0"), 54, 117);
    Label5 = window::placedLabel(this, QStringLiteral("Count"), 88, 117);
    Label6 = window::placedLabel(this, QStringLiteral("0"), 128, 117);
    Label7 = window::placedLabel(this, QStringLiteral("File Size"), 160, 117);
    Label8 = window::placedLabel(this, QStringLiteral("0"), 208, 117);
    // Wide enough for the notice's first line also where the face runs wider than the design's.
    resize(qMax(width(), window::placedRight(this) + Label1->x()), height());
}

void TfrmLoader::connectHandlers() {
    guard_.connect(cmdOk, &QPushButton::clicked, [this] { cmdOkClick(); });
    guard_.connect(cmdBrowse, &QPushButton::clicked, [this] { cmdBrowseClick(); });
    guard_.connect(cmdCancel, &QPushButton::clicked, [this] { cmdCancelClick(); });
    guard_.connect(Timer1, &QTimer::timeout, [this] { Timer1Timer(); });
    guard_.connect(VaXModem2, &TVaXModem::OnFileInfo, [this](QObject *, const QString &, int size) { VaXModem2FileInfo(size); });
    guard_.connect(VaXModem2, &TVaXModem::OnPacketEvent,
                   [this](QObject *, int packet, int count) { VaXModem2PacketEvent(packet, count); });
    guard_.connect(VaXModem2, &TVaXModem::OnTransferEnd, [this] { VaXModem2TransferEnd(); });
}

// Gives the image's path, or the word "nil" when there is none. A refusal has been shown and a
// converter failure reported by then, so the caller just stops.
QString TfrmLoader::makeBinaryFile() {
    const ConversionOutcome outcome = convertHexFile(
        {converterPath, txtXModemFileName->text(), txtLoadAddress->text(), txtFlashSize->text()}, passOnToStandardOutput);
    switch (outcome.kind) {
    case ConversionOutcome::Kind::Image:
        return outcome.text;
    case ConversionOutcome::Kind::Refusal:
        dialogs_.showMessage(this, outcome.text);
        break;
    case ConversionOutcome::Kind::ConverterFailed:
        guard_.report(outcome.text);
        break;
    }
    return QStringLiteral("nil");
}

// loading_ covers the conversion and the handshake, before the engine runs; TransferRunning covers
// the transfer, also once cmdOkClick has returned.
bool TfrmLoader::loadInProgress() const { return loading_ || VaXModem2->TransferRunning(); }

void TfrmLoader::cmdOkClick() {
    // A second load would rewrite the image under the transfer and write into its stream. It
    // is refused in a line of the terminal: a message box's loop would sit above the running
    // load's waits, and the boot loader would give up on the load meanwhile.
    if (loadInProgress()) {
        windows_.frmTerm->showNotice(QString::fromLatin1(kTransferInProgress));
        return;
    }
    // Reset on every way out, the early returns and the exception included. The handshake waits by
    // handling messages, so another click on Send can arrive during it.
    const QScopedValueRollback<bool> loading(loading_, true);
    const QString image = makeBinaryFile();
    if (image == QLatin1String("nil"))
        return;
    TfrmTerm &term = *windows_.frmTerm;
    // A port whose device has gone away takes nothing until it is closed and opened again.
    if (!term.VaComm1->Active() || term.VaComm1->DeviceLost()) {
        dialogs_.showMessage(this, QStringLiteral("Open COM port for this operation"));
        return;
    }
    // Opened only to make sure the image can be read and to get its size for the handshake; the
    // engine is given the name, not this file.
    QFile imageFile(image);
    if (!imageFile.open(QIODevice::ReadOnly))
        throw std::runtime_error(imageFile.errorString().toStdString());
    const qint64 imageSize = imageFile.size();
    imageFile.close();

    DialogLoaderHost host(*this, term);
    switch (runBootHandshake(host, imageSize)) {
    case HandshakeEnd::BootLoaderReady:
        break;
    case HandshakeEnd::TimedOut:
        dialogs_.showMessage(this, QStringLiteral("Time out waiting for device"));
        return;
    case HandshakeEnd::Unreachable:
        return;
    }
    VaXModem2->SetFileName(image);
    VaXModem2->SetMode(TVaTransferMode::tmUpload);
    // The engine gets the port only after the handshake, which writes to it directly.
    // VaXModem2TransferEnd and cmdCancelClick put VaComm3 back.
    VaXModem2->SetComm(term.VaComm1);
    VaXModem2->StartTransfer();
}

void TfrmLoader::cmdBrowseClick() {
    const QString file = dialogs_.openFileName(this, QStringLiteral("All Files|*.*|Hex|*.hex"), browseFilterIndex_,
                                               QString(), window::FileRequest{QStringLiteral("hex"), true});
    if (!file.isEmpty())
        txtXModemFileName->setText(file);
}

// The abort comes before SetComm, while the engine still has the port its transfer runs on.
void TfrmLoader::cmdCancelClick() {
    VaXModem2->AbortTransfer();
    VaXModem2->SetComm(VaComm3);
    close();
}

void TfrmLoader::Timer1Timer() { ++LoaderTicks; }

void TfrmLoader::VaXModem2FileInfo(int Size) { window::setLabelText(Label8, QString::number(Size)); }

void TfrmLoader::VaXModem2PacketEvent(int Packet, int ByteCount) {
    window::setLabelText(Label4, QString::number(Packet));
    window::setLabelText(Label6, QString::number(ByteCount));
}

void TfrmLoader::VaXModem2TransferEnd() {
    VaXModem2->SetComm(VaComm3);
    close();
}
