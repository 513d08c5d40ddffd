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

#include "VaProtocol.h"
#include "image_file_name.h"
#include "nerva_com.h"
#include "va_comm.h"
#include "window/message_wait.h"

namespace {
QLabel *label(QWidget *parent, const QString &text, int x, int y, int w = 0, int h = 0) {
    auto *l = new QLabel(text, parent);
    l->move(x, y);
    if (w > 0)
        l->resize(w, h);
    return l;
}

QLineEdit *edit(QWidget *parent, const QString &text, int x, int y, int w, int h) {
    auto *e = new QLineEdit(text, parent);
    e->setGeometry(x, y, w, h);
    return e;
}

QPushButton *button(QWidget *parent, const QString &caption, int x, int y) {
    auto *b = new QPushButton(caption, parent);
    b->setGeometry(x, y, 75, 25);
    b->setAutoDefault(false);
    return b;
}

constexpr int kPauseTicks = 20;   // after the request, before the board's answer counts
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
    connectHandlers();
    Timer1->start();
}

TfrmLoader::~TfrmLoader() {
    // The engine goes first: a transfer still running is stopped before the ports go.
    delete VaXModem2;
}

void TfrmLoader::buildLayout() {
    setWindowTitle(QStringLiteral("Loader"));
    resize(349, 213);
    Label1 = label(this, QStringLiteral("This loader is designed to create a binary file from a hex file and then"), 9, 8, 322, 13);
    Label2 = label(this, QStringLiteral("download to Nerva700 using the 1.1 Boot Loader"), 9, 23, 218, 13);
    // Created in tab order.
    txtLoadAddress = edit(this, QStringLiteral("1d008000"), 8, 88, 73, 21);
    txtFlashSize = edit(this, QStringLiteral("512"), 96, 88, 73, 21);
    cmdOk = button(this, QStringLiteral("Send"), 256, 145);
    txtXModemFileName = edit(this, QStringLiteral("hex file"), 8, 43, 321, 21);
    cmdBrowse = button(this, QStringLiteral("Browse"), 254, 70);
    cmdCancel = button(this, QStringLiteral("Cancel"), 173, 145);
    label(this, QStringLiteral("Load Address"), 8, 72);
    label(this, QStringLiteral("Flash Size K"), 96, 72);
    Label3 = label(this, QStringLiteral("Packet"), 11, 117);
    Label4 = label(this, QStringLiteral("0"), 54, 117, 30, 13);
    Label5 = label(this, QStringLiteral("Count"), 88, 117);
    Label6 = label(this, QStringLiteral("0"), 128, 117, 30, 13);
    Label7 = label(this, QStringLiteral("File Size"), 160, 117);
    Label8 = label(this, QStringLiteral("0"), 208, 117, 60, 13);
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

bool TfrmLoader::runAndWait(const QString &program, const QStringList &arguments) {
    QProcess converter;
    converter.setProcessChannelMode(QProcess::ForwardedChannels);
    converter.start(program, arguments);
    if (!converter.waitForStarted(-1))
        return false;
    converter.waitForFinished(-1); // the terminal is blocked until the converter ends
    return true;
}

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

void TfrmLoader::dtrPulse() {
    TfrmTerm &term = *windows_.frmTerm;
    const bool resting = term.DTRlow1->isChecked();
    term.VaComm1->SetDTR(!resting);
    QThread::msleep(100);
    term.VaComm1->SetDTR(resting);
}

void TfrmLoader::cmdOkClick() {
    const QString image = makeBinaryFile();
    if (image == QLatin1String("nil"))
        return;
    TfrmTerm &term = *windows_.frmTerm;
    if (!term.VaComm1->Active()) {
        dialogs_.showMessage(this, QStringLiteral("Open COM port for this operation"));
        return;
    }
    QFile imageFile(image);
    if (!imageFile.open(QIODevice::ReadOnly))
        throw std::runtime_error(imageFile.errorString().toStdString());
    const char letter = sizeClassLetter(imageFile.size());
    imageFile.close();

    dtrPulse();
    term.VaComm1->WriteText(QByteArrayLiteral("\\"));
    QThread::msleep(10);
    term.VaComm1->WriteChar(letter);

    LoaderTicks = 0;
    while (!(LoaderTicks > kPauseTicks) && !term.closing())
        waitForMessages();
    term.RxHistory.clear(); // what the board sent during the reset does not count

    LoaderTicks = 0;
    for (;;) {
        if (LoaderTicks > kAnswerTicks) {
            dialogs_.showMessage(this, QStringLiteral("Time out waiting for device"));
            return;
        }
        waitForMessages();
        if (term.closing())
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
    const QString file = dialogs_.openFileName(this, QStringLiteral("All Files|*.*|Hex|*.hex"), browseFilterIndex_, QString());
    if (!file.isEmpty())
        txtXModemFileName->setText(file);
}

void TfrmLoader::cmdCancelClick() {
    VaXModem2->AbortTransfer();
    VaXModem2->SetComm(VaComm3);
    close();
}

void TfrmLoader::Timer1Timer() { ++LoaderTicks; }

void TfrmLoader::VaXModem2FileInfo(int Size) { Label8->setText(QString::number(Size)); }

void TfrmLoader::VaXModem2PacketEvent(int Packet, int ByteCount) {
    Label4->setText(QString::number(Packet));
    Label6->setText(QString::number(ByteCount));
}

void TfrmLoader::VaXModem2TransferEnd() {
    VaXModem2->SetComm(VaComm3);
    close();
}
