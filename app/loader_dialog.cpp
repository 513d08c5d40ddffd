#include "loader_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "design_font.h"
#include "xmodem_component.h"
#include "hex_conversion.h"
#include "load_sequence.h"
#include "nerva_com.h"
#include "va_comm.h"
#include "placed_controls.h"

TfrmLoader::TfrmLoader(NervaWindows &windows, window::UserDialogs &dialogs)
    : converterPath(loader::findConverter(QCoreApplication::applicationDirPath())),
      windows_(windows), dialogs_(dialogs), guard_(dialogs, this), host_(windows, *this) {
    buildLayout();
    VaComm3 = new TVaComm(comm::makeSerialPortDevice, this);
    VaXModem2 = new TVaXModem(this);
    VaXModem2->SetProtocol(TVaXProtocol::XModem);
    VaXModem2->SetMode(TVaTransferMode::tmUpload);
    VaXModem2->SetComm(VaComm3);
    load_ = std::make_unique<loader::LoadSequence>(
        host_, *VaXModem2, VaComm3,
        loader::LoadSequence::Client{loader::passOnToStandardOutput, [this] { return portForLoad(); },
                                     [this](const loader::LoadEnd &end) { guard_.run([&] { loadEnded(end); }); }});
    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    Timer1->setTimerType(Qt::PreciseTimer);
    connectHandlers();
}

TfrmLoader::~TfrmLoader() {
    // The engine goes first, after the load that follows it: a transfer still running is
    // stopped before the ports go.
    load_.reset();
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
}

bool TfrmLoader::loadInProgress() const { return windows_.frmTerm->session().running(session::Activity::Load); }

void TfrmLoader::cmdOkClick() {
    // A second load is refused in a line of the terminal: a message box's loop would sit above
    // the running load's waits, and the boot loader would give up on the load meanwhile. So
    // is a load while the XModem dialog's transfer runs on the port.
    if (windows_.frmTerm->session().engineRunning()) {
        windows_.frmTerm->showNotice(QString::fromLatin1(loader::kTransferInProgress));
        return;
    }
    loading_ = windows_.frmTerm->session().begin(session::Activity::Load);
    load_->start({converterPath, txtXModemFileName->text(), txtLoadAddress->text(), txtFlashSize->text()});
}

TVaComm *TfrmLoader::portForLoad() {
    TVaComm *port = host_.portForLoad();
    if (!port)
        dialogs_.showMessage(this, QStringLiteral("Open COM port for this operation"));
    return port;
}

void TfrmLoader::loadEnded(const loader::LoadEnd &end) {
    // The ticks run only while a load waits: an idle dialog has no timer waking it.
    Timer1->stop();
    loading_ = {};
    using Kind = loader::LoadEnd::Kind;
    switch (end.kind) {
    case Kind::NoImage:
        if (end.image.kind == loader::ConversionOutcome::Kind::ConverterFailed)
            guard_.report(end.image.text);
        else
            dialogs_.showMessage(this, end.image.text);
        return;
    case Kind::TimedOut:
        dialogs_.showMessage(this, QStringLiteral("Time out waiting for device"));
        return;
    case Kind::NoPort:      // the message is shown already
    case Kind::Unreachable: // the main window has reported the lost device
        return;
    case Kind::Transferred:
        VaXModem2TransferEnd();
        return;
    }
}

void TfrmLoader::cmdBrowseClick() {
    const QString file = dialogs_.openFileName(this, QStringLiteral("All Files|*.*|Hex|*.hex"), browseFilterIndex_,
                                               QString(), window::FileRequest{QStringLiteral("hex"), true});
    if (!file.isEmpty())
        txtXModemFileName->setText(file);
}

void TfrmLoader::cmdCancelClick() {
    load_->cancel();
    close();
}

void TfrmLoader::Timer1Timer() { ++LoaderTicks; }

void TfrmLoader::VaXModem2FileInfo(int Size) { window::setLabelText(Label8, QString::number(Size)); }

void TfrmLoader::VaXModem2PacketEvent(int Packet, int ByteCount) {
    window::setLabelText(Label4, QString::number(Packet));
    window::setLabelText(Label6, QString::number(ByteCount));
}

// The engine is back on VaComm3 already.
void TfrmLoader::VaXModem2TransferEnd() { close(); }
