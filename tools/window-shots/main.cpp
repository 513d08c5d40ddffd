// window-shots: takes pictures of the program's windows at work, for looking at them.
//   window-shots OUT_DIR    (run in an X server, e.g. Xvfb; needs the virtual board and
//                            flashimg beside it in the build's bin folder)
// It starts the virtual board, connects the terminal to it, types a few lines, opens the
// port list (the board under a stable name of its own, beside a described USB adapter that
// stands in for a real one), opens the text transfer dialog, sends a file by XModem into the
// board's boot loader, and loads a HEX file through the loader, saving a picture of each
// window as it is at that moment.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "xmodem_component.h"
#include "text_transfer_dialog.h"
#include "xmodem_dialog.h"
#include "loader_dialog.h"
#include "nerva_com.h"
#include "program_windows.h"
#include "va_comm.h"
#include "message_wait.h"
#include "user_dialogs.h"

namespace {
// Handles events until `done` holds or `ms` pass.
bool waitUntil(const std::function<bool()> &done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        window::waitForMessages();
    return done();
}

void save(QWidget &window, const QString &path) {
    waitUntil([] { return false; }, 300); // let it paint
    std::printf("%s %s\n", qPrintable(path), window.grab().save(path) ? "saved" : "NOT saved");
    std::fflush(stdout);
}

// The opened port list over the main window, as the screen shows them together.
void savePortList(TfrmTerm &term, const QString &path) {
    term.cboPort->showPopup();
    waitUntil([] { return false; }, 300);
    const QRect area = term.frameGeometry().united(term.cboPort->view()->window()->frameGeometry());
    const QPixmap shot = term.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    std::printf("%s %s\n", qPrintable(path), shot.save(path) ? "saved" : "NOT saved");
    std::fflush(stdout);
    term.cboPort->hidePopup();
}

QByteArray hexRecords(quint32 address, int size) {
    QByteArray out;
    auto record = [&out](int type, quint16 at, const QByteArray &data) {
        QByteArray bytes;
        bytes += char(data.size());
        bytes += char(at >> 8);
        bytes += char(at & 0xFF);
        bytes += char(type);
        bytes += data;
        quint8 sum = 0;
        for (char c : bytes)
            sum = quint8(sum + quint8(c));
        bytes += char(quint8(0x100 - sum));
        out += ':' + bytes.toHex().toUpper() + "\r\n";
    };
    for (int done = 0; done < size; done += 32) {
        const quint32 at = address + quint32(done);
        if (done == 0 || (at & 0xFFFF) == 0)
            record(4, 0, QByteArray().append(char(at >> 24)).append(char((at >> 16) & 0xFF)));
        QByteArray data(32, '\0');
        for (int i = 0; i < 32; ++i)
            data[i] = char(done + i);
        record(0, quint16(at & 0xFFFF), data);
    }
    record(1, 0, {});
    return out;
}
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window-shots OUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir work;

    QProcess board;
    board.start(QCoreApplication::applicationDirPath() + "/virtual-board",
                {"--image", work.filePath("board.bin"), "--request-interval", "500"});
    if (!board.waitForReadyRead(5000)) {
        std::fprintf(stderr, "window-shots: the virtual board did not start\n");
        return 1;
    }
    const QString device = QString::fromLocal8Bit(board.readLine().trimmed());
    qputenv("NERVATERM_PORTS", device.toLocal8Bit());
    // The board's own stable name, as udev would make it for a USB board.
    QDir(work.path()).mkdir("by-id");
    QFile::link(device, work.filePath("by-id/usb-Nerva_Nerva700_Board_NV0042-if00"));
    qputenv("NERVATERM_BY_ID_DIR", work.filePath("by-id").toLocal8Bit());

    window::QtUserDialogs dialogs;
    ProgramWindows windows(dialogs, work.filePath("nerva-com-33.ini"), comm::makeSerialPortDevice);
    TfrmTerm &term = windows.term();
    TfrmTransfer &transfer = windows.transfer();
    TfrmXModem &xmodem = windows.xmodem();
    TfrmLoader &loader = windows.loader();

    term.show();
    term.activateWindow();
    waitUntil([&] { return term.isActiveWindow(); }, 2000);
    term.VaComm1->SetPortName(device);
    term.spdConnectClick();
    term.writeToCom("10 PRINT \"HELLO\"\r20 GOTO 10\rLIST\r");
    waitUntil([&] { return term.terminalText().contains("LIST"); }, 2000);
    save(term, out + "/main-window.png");

    term.setPortRecords([&device] {
        return QList<comm::PortRecord>{{"ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A50285BI"},
                                       {device.mid(5), device, "Nerva700 Board", "Nerva", "NV0042"}};
    });
    savePortList(term, out + "/port-list.png");

    term.Settings1Click();
    save(transfer, out + "/text-transfer-dialog.png");
    transfer.hide();

    QByteArray data(5000, 'x');
    QFile file(work.filePath("image.bin"));
    file.open(QIODevice::WriteOnly);
    file.write(data);
    file.close();
    term.writeToCom("\\a"); // the board's boot loader takes it
    term.SendxClick();
    xmodem.txtXModemFileName->setText(file.fileName());
    xmodem.cmdXModemSendClick();
    waitUntil([&] { return !xmodem.VaXModem1->TransferRunning(); }, 20000);
    save(xmodem, out + "/xmodem-dialog-after-transfer.png");
    xmodem.cmdOKClick();

    QFile hex(work.filePath("program.hex"));
    hex.open(QIODevice::WriteOnly);
    hex.write(hexRecords(0x1D008000, 200000));
    hex.close();
    loader.txtXModemFileName->setText(hex.fileName());
    loader.show();
    QTimer::singleShot(0, &loader, [&] { loader.cmdOkClick(); });
    waitUntil([&] { return loader.Label4->text().toInt() > 40; }, 20000);
    save(loader, out + "/loader-during-transfer.png");
    waitUntil([&] { return !loader.VaXModem2->TransferRunning(); }, 30000);
    save(term, out + "/main-window-after-load.png");

    term.VaComm1->Close();
    board.terminate();
    board.waitForFinished(3000);
    return 0;
}
