/*
 * Runs a board load from a dialog: Send has an external program convert the HEX file, resets the
 * board through the terminal's port, waits for the boot loader's "C" and hands the image to the
 * XModem engine. One click handler drives all of this up to the transfer's start, serving messages
 * while it waits so that timer ticks and received bytes still arrive. LoaderTicks is shared
 * between the timer and those waits. The engine borrows the terminal's port for the transfer and
 * goes back to VaComm3 at its end or on Cancel.
 */
#include "loader.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <stdexcept>

#include "window/design_font.h"
#include "VaProtocol.h"
#include "image_file_name.h"
#include "nerva_com.h"
#include "va_comm.h"
#include "window/placed_controls.h"
#include "window/message_wait.h"

namespace {
// The pause ends at the first tick above this, the 21st: about 210 ms at 10 ms a tick.
constexpr int kPauseTicks = 20;   // after the request, before the board's answer counts
// Counted from a new zero after the pause; the wait gives up once the count reaches 301, about 3
// s.
constexpr int kAnswerTicks = 300; // the boot loader's "C" must come within these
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
    // Needs the buttons, the engine and the timer, so it comes after all of them are made.
    connectHandlers();
    // Keeps running between loads too; a wait only sets LoaderTicks back to 0.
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

// False only when the program could not be started; its exit code plays no part in the result.
bool TfrmLoader::runAndWait(const QString &program, const QStringList &arguments) {
    QProcess converter;
    converter.setProcessChannelMode(QProcess::ForwardedChannels);
    converter.start(program, arguments);
    if (!converter.waitForStarted(-1))
        return false;
    converter.waitForFinished(-1); // the terminal is blocked until the converter ends
    return true;
}

// Returns the image's path, or the text "nil" once the user has been told why there is none;
// cmdOkClick tests for that word.
QString TfrmLoader::makeBinaryFile() {
    const QString hexFile = txtXModemFileName->text();
    if (!QFileInfo::exists(hexFile)) {
        dialogs_.showMessage(this, QStringLiteral("hex file does not exist"));
        return QStringLiteral("nil");
    }
    const QString imageFile = imageFileNameFor(hexFile);
    // The converter's own arguments, passed as they stand, never through a shell.
    if (!runAndWait(converterPath, {txtLoadAddress->text(), txtFlashSize->text(), hexFile, imageFile})) {
        dialogs_.showMessage(this, QStringLiteral("Unable to create binary file"));
        return QStringLiteral("nil");
    }
    return imageFile;
}

// An early return leaves the engine on its resting port, as the terminal's port is handed over
// only after the "C" has come.
void TfrmLoader::cmdOkClick() {
    const QString image = makeBinaryFile();
    if (image == QLatin1String("nil"))
        return;
    TfrmTerm &term = *windows_.frmTerm;
    if (!term.VaComm1->Active()) {
        dialogs_.showMessage(this, QStringLiteral("Open COM port for this operation"));
        return;
    }
    // Opened only to learn the size, and closed again before the engine is given the name.
    QFile imageFile(image);
    if (!imageFile.open(QIODevice::ReadOnly))
        throw std::runtime_error(imageFile.errorString().toStdString());
    const char letter = sizeClassLetter(imageFile.size());
    imageFile.close();

    // The reset comes before the request: a 45000-byte image then sends a backslash and, 10 ms
    // later, 'b'.
    term.pulseDtr(100);
    term.VaComm1->WriteText(QByteArrayLiteral("\\"));
    QThread::msleep(10);
    term.VaComm1->WriteChar(letter);

    LoaderTicks = 0;
    // The count moves only while messages are served, since the timer's handler runs from the
    // event loop; a plain sleep here would leave it at 0.
    while (!(LoaderTicks > kPauseTicks) && !term.closing())
        waitForMessages();
    term.RxHistory.clear(); // what the board sent during the reset does not count

    LoaderTicks = 0;
    // Time is checked before a wait and the history after it, so a "C" that arrives during the
    // last wait still counts.
    for (;;) {
        if (LoaderTicks > kAnswerTicks) {
            dialogs_.showMessage(this, QStringLiteral("Time out waiting for device"));
            return;
        }
        waitForMessages();
        // The wait may have served the terminal's closing, which ends the load without a message.
        if (term.closing())
            return;
        if (term.RxHistory.contains('C'))
            break;
    }
    VaXModem2->SetFileName(image);
    VaXModem2->SetMode(TVaTransferMode::tmUpload);
    // From here the engine uses the terminal's port, until VaXModem2TransferEnd or cmdCancelClick
    // puts it back.
    VaXModem2->SetComm(term.VaComm1);
    VaXModem2->StartTransfer();
}

void TfrmLoader::cmdBrowseClick() {
    const QString file = dialogs_.openFileName(this, QStringLiteral("All Files|*.*|Hex|*.hex"), browseFilterIndex_, QString());
    // An empty answer keeps the name already in the field.
    if (!file.isEmpty())
        txtXModemFileName->setText(file);
}

void TfrmLoader::cmdCancelClick() {
    // The engine is told to stop before its port is changed.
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

// The exit code is not passed on by the connection, so the dialog closes the same way however the
// transfer ended.
void TfrmLoader::VaXModem2TransferEnd() {
    VaXModem2->SetComm(VaComm3);
    close();
}
