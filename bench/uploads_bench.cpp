// Times the two uploads over a pseudo-terminal, the far side drained by a thread:
//   uploads_bench BINARY_MIB TEXT_LINES
// a binary upload of BINARY_MIB MiB (each byte after its CTS test), and a text upload of
// TEXT_LINES lines with no pacing. Prints bytes per second for each.

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <thread>

#include "text_transfer_dialog.h"
#include "xmodem_dialog.h"
#include "loader_dialog.h"
#include "nerva_com.h"
#include "program_windows.h"
#include "pty_pair.h"
#include "test_files.h"
#include "va_comm.h"
#include "user_dialogs.h"

namespace {
// Times one upload until the far side has every byte.
double uploadSeconds(TfrmTerm &term, testsupport::PtyPair &pty, qsizetype expected, void (TfrmTerm::*upload)()) {
    std::atomic<qsizetype> received{0};
    std::thread drain([&] {
        while (received < expected) {
            const QByteArray part = pty.read(qMin<qsizetype>(65536, expected - received), 5000);
            if (part.isEmpty())
                break;
            received += part.size();
        }
    });
    QElapsedTimer clock;
    clock.start();
    (term.*upload)();
    drain.join();
    return received == expected ? double(clock.nsecsElapsed()) / 1e9 : -1;
}
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int mib = argc > 1 ? std::atoi(argv[1]) : 1;
    const int lineCount = argc > 2 ? std::atoi(argv[2]) : 10000;

    QTemporaryDir dir;
    window::QtUserDialogs dialogs;
    ProgramWindows windows(dialogs, dir.filePath(QStringLiteral("nerva-com-33.ini")), comm::makeSerialPortDevice);
    TfrmTerm &term = windows.term();
    windows.transfer().chkEolChar->setChecked(false);
    windows.transfer().chkEolDel->setChecked(false);

    testsupport::PtyPair pty;
    term.VaComm1->SetPortName(pty.devicePath());
    term.VaComm1->Open();

    QByteArray binary(qsizetype(mib) * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    const QString binaryPath = dir.filePath(QStringLiteral("image.bin"));
    testsupport::writeFile(binaryPath, binary);
    term.staBar1Panel0->setText(binaryPath);
    const double binarySeconds = uploadSeconds(term, pty, binary.size(), &TfrmTerm::SendBinaryFile);

    QByteArray text;
    for (int i = 0; i < lineCount; ++i)
        text += QByteArray::number(10 * (i + 1)) + " PRINT \"THE QUICK BROWN FOX\";X*2+Y\n";
    const QString textPath = dir.filePath(QStringLiteral("program.bas"));
    testsupport::writeFile(textPath, text);
    term.staBar1Panel0->setText(textPath);
    const double textSeconds = uploadSeconds(term, pty, text.size(), &TfrmTerm::SendTextFile);

    term.VaComm1->Close();
    std::printf("binary upload  %d MiB        %10.0f bytes/s\n", mib, double(binary.size()) / binarySeconds);
    std::printf("text upload    %d lines  %10.0f bytes/s\n", lineCount, double(text.size()) / textSeconds);
    return binarySeconds > 0 && textSeconds > 0 ? 0 : 1;
}
