#include "loader.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

#include "window/design_font.h"
#include "va_protocol.h"
#include "image_file_name.h"
#include "nerva_com.h"
#include "va_comm.h"
#include "window/placed_controls.h"
#include "window/message_wait.h"

namespace {
constexpr int kPauseTicks = 20;   // after the request, before the board's answer counts
constexpr int kAnswerTicks = 300; // the boot loader's "C" must come within these
// The engine's own words for a second start, used for the whole load.
constexpr const char *kTransferInProgress = "Transfer already in progress...";

// The terminal's own standard output, where the converter's report belongs.
void passOn(const QByteArray &output) {
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    std::fflush(stdout);
}

// The waits for the board end when the window closes or the port's device has gone away (the
// main window has reported that already).
bool boardStillReachable(const TfrmTerm &term) { return !term.closing() && !term.VaComm1->DeviceLost(); }
} // namespace

TfrmLoader::TfrmLoader(NervaWindows &windows, UserDialogs &dialogs)
    : converterPath(QCoreApplication::applicationDirPath() + QStringLiteral("/flashimg")),
      windows_(windows), dialogs_(dialogs), guard_(dialogs, this) {
    buildLayout();
    VaComm3 = new TVaComm(comm::makeSerialPortDevice, this);
    VaXModem2 = new TVaXModem(this);
    VaXModem2->SetProtocol(TVaXProtocol::XModem);
    VaXModem2->SetMode(TVaTransferMode::tmUpload);
    VaXModem2->SetComm(VaComm3);
    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    Timer1->setTimerType(Qt::PreciseTimer);
    connectHandlers();
    Timer1->start();
}

TfrmLoader::~TfrmLoader() {
    // The engine goes first: a transfer still running is stopped before the ports go.
    delete VaXModem2;
}

void TfrmLoader::buildLayout() {
    setWindowTitle(QStringLiteral("Loader"));
    setFont(designFont());
    resize(349, 213);
    Label1 = placedLabel(this, QStringLiteral("This loader is designed to create a binary file from a hex file and then"), 9, 8);
    Label2 = placedLabel(this, QStringLiteral("download to Nerva700 using the 1.1 Boot Loader"), 9, 23);
    // Created in tab order.
    txtLoadAddress = placedEdit(this, 8, 88, 73, 21, QStringLiteral("1d008000"));
    txtFlashSize = placedEdit(this, 96, 88, 73, 21, QStringLiteral("512"));
    cmdOk = placedButton(this, QStringLiteral("Send"), 256, 145, 75, 25);
    txtXModemFileName = placedEdit(this, 8, 43, 321, 21, QStringLiteral("hex file"));
    cmdBrowse = placedButton(this, QStringLiteral("Browse"), 254, 70, 75, 25);
    cmdCancel = placedButton(this, QStringLiteral("Cancel"), 173, 145, 75, 25);
    placedLabel(this, QStringLiteral("Load Address"), 8, 72);
    placedLabel(this, QStringLiteral("Flash Size K"), 96, 72);
    Label3 = placedLabel(this, QStringLiteral("Packet"), 11, 117);
    Label4 = placedLabel(this, QStringLiteral("0"), 54, 117);
    Label5 = placedLabel(this, QStringLiteral("Count"), 88, 117);
    Label6 = placedLabel(this, QStringLiteral("0"), 128, 117);
    Label7 = placedLabel(this, QStringLiteral("File Size"), 160, 117);
    Label8 = placedLabel(this, QStringLiteral("0"), 208, 117);
    // Wide enough for the notice's first line also where the face runs wider than the design's.
    resize(qMax(width(), placedRight(this) + Label1->x()), height());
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

bool TfrmLoader::runAndWait(const QString &program, const QStringList &arguments, const QByteArray &closingLine,
                            ProgramEnd &end) {
    QProcess converter;
    converter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    converter.start(program, arguments);
    if (!converter.waitForStarted(-1))
        return false;
    // The terminal is blocked until the converter ends; its output is taken as it comes, so a
    // long report never fills the pipe.
    LastOutputLine last(closingLine);
    for (bool more = true; more;) {
        more = converter.waitForReadyRead(-1); // false once the converter has ended
        const QByteArray output = converter.readAllStandardOutput();
        passOn(output);
        last.add(output);
    }
    converter.waitForFinished(-1);
    end.normalExit = converter.exitStatus() == QProcess::NormalExit;
    end.exitCode = converter.exitCode();
    end.lastLine = last.text();
    return true;
}

QString TfrmLoader::makeBinaryFile() {
    const QString hexFile = txtXModemFileName->text();
    if (!QFileInfo::exists(hexFile)) {
        dialogs_.showMessage(this, QStringLiteral("hex file does not exist"));
        return QStringLiteral("nil");
    }
    const QString imageFile = imageFileNameFor(hexFile);
    const QString unable = QStringLiteral("Unable to create binary file");
    // The converter's own arguments, never through a shell; blanks typed around the numbers
    // would make it refuse the address.
    ProgramEnd end;
    const QStringList arguments{txtLoadAddress->text().trimmed(), txtFlashSize->text().trimmed(), hexFile, imageFile};
    if (!runAndWait(converterPath, arguments, QFile::encodeName(imageFile) + " created", end)) {
        dialogs_.showMessage(this, unable);
        return QStringLiteral("nil");
    }
    if (!end.succeeded()) {
        // Whatever image it left is not whole, or is one from an earlier run.
        guard_.report(end.lastLine.isEmpty() ? unable : QString::fromLocal8Bit(end.lastLine));
        return QStringLiteral("nil");
    }
    const QFileInfo image(imageFile);
    if (image.exists() && image.size() == 0) {
        dialogs_.showMessage(this, QStringLiteral("No data inside the flash window"));
        return QStringLiteral("nil");
    }
    return imageFile;
}

bool TfrmLoader::loadInProgress() const { return loading_ || VaXModem2->TransferRunning(); }

void TfrmLoader::cmdOkClick() {
    // A second load would rewrite the image under the transfer and write into its stream.
    if (loadInProgress())
        throw std::runtime_error(kTransferInProgress);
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
    QFile imageFile(image);
    if (!imageFile.open(QIODevice::ReadOnly))
        throw std::runtime_error(imageFile.errorString().toStdString());
    const char letter = sizeClassLetter(imageFile.size());
    imageFile.close();

    term.pulseDtr(100);
    term.VaComm1->WriteText(QByteArrayLiteral("\\"));
    QThread::msleep(10);
    term.VaComm1->WriteChar(letter);

    LoaderTicks = 0;
    while (!(LoaderTicks > kPauseTicks)) {
        waitForMessages();
        if (!boardStillReachable(term))
            return;
    }
    term.RxHistory.clear(); // what the board sent during the reset does not count

    LoaderTicks = 0;
    for (;;) {
        if (LoaderTicks > kAnswerTicks) {
            dialogs_.showMessage(this, QStringLiteral("Time out waiting for device"));
            return;
        }
        waitForMessages();
        if (!boardStillReachable(term))
            return;
        if (term.RxHistory.contains('C'))
            break;
    }
    VaXModem2->SetFileName(image);
    VaXModem2->SetMode(TVaTransferMode::tmUpload);
    VaXModem2->SetComm(term.VaComm1);
    VaXModem2->StartTransfer();
}

void TfrmLoader::cmdBrowseClick() {
    const QString file = dialogs_.openFileName(this, QStringLiteral("All Files|*.*|Hex|*.hex"), browseFilterIndex_,
                                               QString(), FileRequest{QStringLiteral("hex"), true});
    if (!file.isEmpty())
        txtXModemFileName->setText(file);
}

void TfrmLoader::cmdCancelClick() {
    VaXModem2->AbortTransfer();
    VaXModem2->SetComm(VaComm3);
    close();
}

void TfrmLoader::Timer1Timer() { ++LoaderTicks; }

void TfrmLoader::VaXModem2FileInfo(int Size) { setLabelText(Label8, QString::number(Size)); }

void TfrmLoader::VaXModem2PacketEvent(int Packet, int ByteCount) {
    setLabelText(Label4, QString::number(Packet));
    setLabelText(Label6, QString::number(ByteCount));
}

void TfrmLoader::VaXModem2TransferEnd() {
    VaXModem2->SetComm(VaComm3);
    close();
}
