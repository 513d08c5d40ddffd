// The flashimg program as a user runs it: arguments, messages, exit codes, files, and the
// image compared with srec_cat's on generated HEX files.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <numeric>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hex_file_writer.h"
#include "test_files.h"

using testsupport::readFile;
using testsupport::writeFile;

namespace {
// An exit code of -1 means that the program did not start, did not finish in time or crashed; it
// matches none of the codes the tests expect.
struct Run {
    int exitCode = -1;
    QByteArray output;
};

// `inChild` runs in the child before the program starts (limits, umask).
Run runProgram(const QString &program, const QStringList &args, const std::function<void()> &inChild = {}) {
    QProcess p;
    // Messages and report arrive as one text, so a test can compare everything the program printed
    // in a single step.
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start(program, args);
    // Also taken when the program cannot be started; the default Run then carries -1 and no
    // output.
    if (!p.waitForFinished(60000))
        return {};
    // exitCode() means something only after a normal exit, so a crash is turned into -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

Run flashimg(const QStringList &args, const std::function<void()> &inChild = {}) {
    return runProgram(testsupport::binPath("flashimg"), args, inChild);
}

// Compared byte for byte, including the leading newline and the missing one at the end.
const QByteArray kUsage("\nflashimg Converts 32 bit files for flash Version 1.2"
                        "\nExample:"
                        "\nflashimg 1d00e000 256 hexfile binfile"
                        "\nWhere 1d00e000 is the start address in hex (without the 0x)"
                        "\n      256 is the size of flash in K");

// 4194304 KiB would be exactly 4 GiB, one more than 32 bits can count, hence the upper limit of
// 4194303 in the message.
QByteArray sizeRefusal(const char *kib) {
    return QByteArray("\nUsage: flashimg START KIB HEXFILE BINFILE\nProblem with flash size ") + kib +
           ": not a decimal number of KiB from 1 to 4194303";
}

// `to` is the address behind the last byte, and `size` holds the same length in hexadecimal and
// decimal, such as "30 (48)" for 1d000000 to 1d000030.
QByteArray report(const QString &bin, const char *from, const char *to, const char *size) {
    return "\n\n" + bin.toLocal8Bit() + " created \nFrom " + from + " to " + to + " \nSize " + size;
}

QByteArray randomBytes(QRandomGenerator &rng, int n) {
    QByteArray data(n, '\0');
    for (char &c : data)
        c = char(rng.bounded(256));
    return data;
}

// Random stretches of data in `slotCount` disjoint 4 KiB slots from `start` (below 1 MiB, where
// segments reach), in random order, each under an address record of a random kind: an
// extended linear address, or a segment picked so that the stretch's offset does not wrap.
QByteArray mixedAddressRecords(QRandomGenerator &rng, quint32 start, int slotCount) {
    // The slots are disjoint, so their order in the file must make no difference to the image.
    QList<int> order(slotCount);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    QByteArray hex;
    for (const int slot : order) {
        // A start of at most 0xFF into the slot and at most 0xDFF bytes end at 0xEFE, inside the
        // 0x1000 of the slot. With slots aligned to 4 KiB, as the caller's start makes them, no
        // stretch crosses a 64 KiB boundary and one address record is enough.
        const quint32 at = start + quint32(slot) * 0x1000 + rng.bounded(0x100);
        const QByteArray data = randomBytes(rng, int(rng.bounded(1, 0xE00)));
        quint32 offset = at & 0xFFFF;
        if (rng.bounded(2) == 0) {
            hex += hexfixture::extendedLinear(std::uint16_t(at >> 16));
        } else {
            // The offset may not exceed the address, or the segment base would be negative, and it
            // must leave room for the whole stretch below 0x10000.
            const quint32 highest = std::min<quint32>(at, 0x10000 - quint32(data.size()));
            // A segment base is a multiple of 16, so the offset keeps the address's low four bits.
            // For 0x40012 and 0x100 bytes the highest is 0xFF00 and the largest offset 0xFEF2; the
            // base is then 0x30120, written as segment 0x3012.
            offset = (at & 0xF) + 16 * rng.bounded((highest - (at & 0xF)) / 16 + 1);
            hex += hexfixture::extendedSegment(std::uint16_t((at - offset) >> 4));
        }
        const int perRecord = rng.bounded(2) == 0 ? 16 : 32;
        // mid() stops at the end of the data, so the last record may be shorter.
        for (int i = 0; i < data.size(); i += perRecord)
            hex += hexfixture::record(0, std::uint16_t(offset + quint32(i)), data.mid(i, perRecord));
    }
    return hex;
}

// Temporary files the program left in `folder`.
QStringList leftovers(const QString &folder) {
    // The names start with a dot; without QDir::Hidden the list would be empty and the checks on
    // it would pass whatever was left.
    return QDir(folder).entryList({".flashimg-*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// Follows symbolic links. The mask keeps the set-id and sticky bits besides the permissions, and a
// failed stat gives a value that equals no expected mode.
mode_t modeOf(const QString &file) {
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

const QByteArray kOldImage("old image, must survive");
} // namespace

class TestFlashimgProgram : public QObject {
    Q_OBJECT
private slots:
    void init();
    void refusals_data();
    void refusals();
    void missingHexFileLeavesImageAlone();
    void unwritableImage();
    void hexFileAsImageRefused();
    void unreadableHexFileLeavesImageAlone_data();
    void unreadableHexFileLeavesImageAlone();
    void pipeAsHexFile();
    void failedWriteKeepsPreviousImage_data();
    void failedWriteKeepsPreviousImage();
    void symlinkedImage_data();
    void symlinkedImage();
    void imageMode_data();
    void imageMode();
    void conversionReport();
    void faultyRecordStillWritesImage_data();
    void faultyRecordStillWritesImage();
    void nothingPlaced();
    void fullImage();
    void sameImageAsSrecCat_data();
    void sameImageAsSrecCat();
    void addressRecordsAsSrecCat_data();
    void addressRecordsAsSrecCat();

private:
    // Set by init(), which Qt Test calls before each data row but after the _data function. Rows
    // therefore cannot use path(); they hold plain names or placeholders that the test itself
    // turns into paths.
    std::unique_ptr<QTemporaryDir> dir_;
    QString path(const QString &name) const { return dir_->filePath(name); }
};

// Assigning a new folder deletes the one of the test before, so no test sees another's files. The
// HEX file made here puts the single byte 01 at address 0; a run from address 0 gives the image 01
// FF.
void TestFlashimgProgram::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(writeFile(path("in.hex"), hexfixture::record(0, 0, "\x01") + hexfixture::endOfFile()));
}

void TestFlashimgProgram::refusals_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("no arguments") << QStringList() << kUsage;
    QTest::newRow("three arguments") << QStringList{"0", "256", "in.hex"} << kUsage;
    QTest::newRow("0x prefix") << QStringList{"0x1000", "256", "in.hex", "out.bin"}
                               << QByteArray("\nProblem with flash_start address 0x1000");
    // An address of more than eight digits does not fit in 32 bits; it must be refused and not cut
    // down to some other address.
    QTest::newRow("nine digits") << QStringList{"1d00e0000", "256", "in.hex", "out.bin"}
                                 << QByteArray("\nProblem with flash_start address 1d00e0000");
    QTest::newRow("not hexadecimal") << QStringList{"1d00g000", "256", "in.hex", "out.bin"}
                                     << QByteArray("\nProblem with flash_start address 1d00g000");
    QTest::newRow("empty address") << QStringList{"", "256", "in.hex", "out.bin"}
                                   << QByteArray("\nProblem with flash_start address ");
    QTest::newRow("size not a number") << QStringList{"0", "abc", "in.hex", "out.bin"} << sizeRefusal("abc");
    QTest::newRow("negative size") << QStringList{"0", "-1", "in.hex", "out.bin"} << sizeRefusal("-1");
    // The first size above the limit: 4194304 * 1024 is 2^32.
    QTest::newRow("size of 4 GiB") << QStringList{"0", "4194304", "in.hex", "out.bin"} << sizeRefusal("4194304");
    QTest::newRow("size 0") << QStringList{"0", "0", "in.hex", "out.bin"} << sizeRefusal("0");
    QTest::newRow("size with a unit") << QStringList{"0", "64k", "in.hex", "out.bin"} << sizeRefusal("64k");
    QTest::newRow("empty size") << QStringList{"0", "", "in.hex", "out.bin"} << sizeRefusal("");
    // Both arguments are wrong and only the address is named, which pins the order of the checks.
    QTest::newRow("address checked before size") << QStringList{"0x0", "abc", "in.hex", "out.bin"}
                                                 << QByteArray("\nProblem with flash_start address 0x0");
}

void TestFlashimgProgram::refusals() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, output);
    // Only the file names become paths in the test folder; addresses and sizes go to the program
    // as the row has them.
    for (QString &a : args)
        if (a.endsWith(".hex") || a.endsWith(".bin"))
            a = path(a);
    const Run r = flashimg(args);
    QCOMPARE(r.output, output);
    QCOMPARE(r.exitCode, 1);
    // A refusal must come before any image is created.
    QVERIFY(!QFile::exists(path("out.bin")));
}

void TestFlashimgProgram::missingHexFileLeavesImageAlone() {
    QVERIFY(writeFile(path("out.bin"), "keep me"));
    const Run r = flashimg({"0", "256", path("missing.hex"), path("out.bin")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.output, "\n[flashimg] Cannot open HEX file " + path("missing.hex").toLocal8Bit() +
                           ": No such file or directory\n");
    // The content is compared, not just the file's presence: an image emptied before the HEX file
    // was opened would still exist.
    QCOMPARE(readFile(path("out.bin")), QByteArray("keep me"));
}

void TestFlashimgProgram::unwritableImage() {
    // The HEX file is valid here, so the failure can come only from the folder that does not
    // exist.
    const QString image = path("no-such-folder/out.bin");
    const Run r = flashimg({"0", "256", path("in.hex"), image});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.output, "\n[flashimg] Cannot create image file " + image.toLocal8Bit() +
                           ": No such file or directory\n");
}

void TestFlashimgProgram::hexFileAsImageRefused() {
    const QByteArray before = readFile(path("in.hex"));
    // The two arguments differ as text and meet in the same file only through the link, so
    // comparing names would not catch this.
    QVERIFY(QFile::link(path("in.hex"), path("alias.bin")));
    const Run r = flashimg({"0", "256", path("in.hex"), path("alias.bin")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.output.contains("is the HEX file itself"));
    QCOMPARE(readFile(path("in.hex")), before);
}

void TestFlashimgProgram::unreadableHexFileLeavesImageAlone_data() {
    QTest::addColumn<QString>("hexFile"); // "folder": a folder made for the test
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("folder") << "folder" << QByteArray("Cannot open HEX file %1: Is a directory");
    // Reading this device would never reach an end of file, so it has to be refused before the
    // reading starts.
    QTest::newRow("endless device") << "/dev/zero" << QByteArray("Cannot open HEX file %1: Operation not supported");
    // Reads as an empty file, which would pass for a HEX file without an end record if devices
    // were let through.
    QTest::newRow("empty device") << "/dev/null" << QByteArray("Cannot open HEX file %1: Operation not supported");
    // A regular file whose first read fails.
    QTest::newRow("read error") << "/proc/self/mem" << QByteArray("Error reading HEX file %1: Input/output error");
}

void TestFlashimgProgram::unreadableHexFileLeavesImageAlone() {
    QFETCH(QString, hexFile);
    QFETCH(QByteArray, message);
    // The folder can be made only now, when the test's own folder exists.
    if (hexFile == "folder") {
        hexFile = path("folder.hex");
        QVERIFY(QDir().mkdir(hexFile));
    }
    QVERIFY(writeFile(path("out.bin"), kOldImage));
    const Run r = flashimg({"0", "256", hexFile, path("out.bin")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.output, "\n[flashimg] " + message.replace("%1", hexFile.toLocal8Bit()) + '\n');
    QCOMPARE(readFile(path("out.bin")), kOldImage);
    QCOMPARE(leftovers(dir_->path()), QStringList());
}

void TestFlashimgProgram::pipeAsHexFile() {
    const QString fifo = path("pipe.hex");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess p;
    // Started directly and not through flashimg(), which would wait for the end of a program that
    // is itself waiting for the data written below.
    p.start(testsupport::binPath("flashimg"), {"0", "256", fifo, path("out.bin")});
    QVERIFY(p.waitForStarted());
    // Opened without waiting, so that a program that never opens the pipe fails the test
    // instead of blocking it.
    int fd = -1;
    // A non-blocking open for writing fails until some process has the pipe open for reading, so
    // it is tried again for as long as the program runs. The wait of 10 ms also lets QProcess
    // notice that the program has ended.
    while (fd < 0 && p.state() == QProcess::Running) {
        fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            p.waitForFinished(10);
    }
    // Without a descriptor the program ended before opening the pipe, and its own output explains
    // why.
    QVERIFY2(fd >= 0, p.readAll().constData());
    const QByteArray hex = hexfixture::record(0, 0, "\x42\x43") + hexfixture::endOfFile();
    // The few bytes fit into the empty pipe, so the non-blocking write takes them in one go.
    QCOMPARE(::write(fd, hex.constData(), size_t(hex.size())), ssize_t(hex.size()));
    ::close(fd);
    // Closing the only writing end just above is what gives the program its end of file.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(readFile(path("out.bin")), QByteArray("\x42\x43\xFF"));
}

void TestFlashimgProgram::failedWriteKeepsPreviousImage_data() {
    QTest::addColumn<bool>("previous");
    QTest::newRow("previous image kept") << true;
    QTest::newRow("no image where there was none") << false;
}

void TestFlashimgProgram::failedWriteKeepsPreviousImage() {
    QFETCH(bool, previous);
    // A file size limit fails the write as a full disk does, and works for any user.
    QRandomGenerator rng(11);
    // 64 KiB of data makes an image well above the 4096 bytes allowed below, so the write has to
    // fail part of the way through.
    QVERIFY(writeFile(path("in.hex"), hexfixture::dataRecords(0, randomBytes(rng, 0x10000), 32) +
                                          hexfixture::endOfFile()));
    if (previous)
        QVERIFY(writeFile(path("out.bin"), kOldImage));
    // Beyond the limit the system sends SIGXFSZ, whose default action ends the process. Exit code
    // 1 with a message is thus reached only if the program survives the signal and sees the write
    // fail; a killed one would give -1.
    const Run r = flashimg({"0", "256", path("in.hex"), path("out.bin")}, [] {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.output, "\n[flashimg] Error writing image file " + path("out.bin").toLocal8Bit() +
                           ": File too large\n");
    // The state before the run must be back: the old file if there was one, otherwise no file, not
    // even a partial one.
    QCOMPARE(QFile::exists(path("out.bin")), previous);
    if (previous)
        QCOMPARE(readFile(path("out.bin")), kOldImage);
    QCOMPARE(leftovers(dir_->path()), QStringList());
}

void TestFlashimgProgram::symlinkedImage_data() {
    // Links as pairs of name and the target text it holds, made in this order; "@" stands for
    // the test folder (an absolute target).
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("image");    // the name given to flashimg
    QTest::addColumn<QString>("replaced"); // the file that must receive the image
    QTest::addColumn<bool>("existing");
    QTest::newRow("link beside its file") << QStringList{"link.bin", "real.bin"} << "link.bin" << "real.bin" << true;
    QTest::newRow("link into a subfolder")
        << QStringList{"link.bin", "sub/real.bin"} << "link.bin" << "sub/real.bin" << true;
    // The target text counts from the folder of the link, so "../real.bin" in sub means real.bin
    // in the test folder, whatever the working directory is.
    QTest::newRow("relative to the link's own folder")
        << QStringList{"sub/link.bin", "../real.bin"} << "sub/link.bin" << "real.bin" << true;
    QTest::newRow("absolute target")
        << QStringList{"link.bin", "@/sub/real.bin"} << "link.bin" << "sub/real.bin" << true;
    // Two links: b.bin leads to sub/real.bin and a.bin to b.bin. The image must arrive at the end
    // of the chain, with both links left in place.
    QTest::newRow("link to a link")
        << QStringList{"b.bin", "sub/real.bin", "a.bin", "b.bin"} << "a.bin" << "sub/real.bin" << true;
    // The target does not exist yet, so the image has to be created where the link points and not
    // in place of the link.
    QTest::newRow("dangling link") << QStringList{"link.bin", "sub/new.bin"} << "link.bin" << "sub/new.bin" << false;
}

void TestFlashimgProgram::symlinkedImage() {
    QFETCH(QStringList, links);
    QFETCH(QString, image);
    QFETCH(QString, replaced);
    QFETCH(bool, existing);
    QVERIFY(QDir().mkdir(path("sub")));
    if (existing)
        QVERIFY(writeFile(path(replaced), kOldImage));
    for (qsizetype i = 0; i < links.size(); i += 2) {
        // replace() changes the list itself, so the comparison after the run sees the same
        // expanded target that the link was made with.
        const QByteArray target = links[i + 1].replace("@", dir_->path()).toLocal8Bit();
        QCOMPARE(::symlink(target.constData(), QFile::encodeName(path(links[i])).constData()), 0);
    }
    const Run r = flashimg({"0", "256", path("in.hex"), path(image)});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readFile(path(replaced)), QByteArray("\x01\xFF"));
    // The links must still be links with their old text. If the image had been moved over a link,
    // readlink would fail, the text would count as empty and the comparison would fail too.
    // readlink adds no terminating zero, hence the explicit length.
    for (qsizetype i = 0; i < links.size(); i += 2) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(path(links[i])).constData(), target, sizeof target);
        QCOMPARE(QByteArray(target, n < 0 ? 0 : int(n)), links[i + 1].toLocal8Bit());
    }
    // A temporary file could have been made beside the link or beside its target, so both folders
    // are searched.
    QCOMPARE(leftovers(dir_->path()), QStringList());
    QCOMPARE(leftovers(path("sub")), QStringList());
}

void TestFlashimgProgram::imageMode_data() {
    QTest::addColumn<int>("previousMode"); // -1: no previous image
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("previous image's mode kept") << 0640 << 022 << 0640;
    // A umask of 077 applied to 0751 would leave 0700, so this row shows whether the old mode is
    // really carried over.
    QTest::newRow("unusual mode kept") << 0751 << 077 << 0751;
    // A new file starts from 0666 and loses the umask's bits: 0666 without 022 is 0644, and
    // without 027 it is 0640.
    QTest::newRow("new image, umask 022") << -1 << 022 << 0644;
    QTest::newRow("new image, umask 027") << -1 << 027 << 0640;
}

void TestFlashimgProgram::imageMode() {
    QFETCH(int, previousMode);
    QFETCH(int, umask);
    QFETCH(int, mode);
    if (previousMode >= 0) {
        QVERIFY(writeFile(path("out.bin"), kOldImage));
        // chmod is not subject to the umask, so the file gets exactly the row's mode.
        QCOMPARE(::chmod(QFile::encodeName(path("out.bin")).constData(), mode_t(previousMode)), 0);
    }
    // The umask is set in the child alone and the test process keeps its own. The `::` is needed
    // because the local variable hides the function.
    const Run r = flashimg({"0", "256", path("in.hex"), path("out.bin")}, [umask] { ::umask(mode_t(umask)); });
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readFile(path("out.bin")), QByteArray("\x01\xFF"));
    QCOMPARE(int(modeOf(path("out.bin"))), mode);
}

void TestFlashimgProgram::conversionReport() {
    // The 0x20 bytes start 0x10 into the window and end at 1d000030. The single byte at 1c000000
    // lies below the window and must be reported and left out.
    const QByteArray hex = hexfixture::dataRecords(0x1D000010, QByteArray(0x20, '\x5A'), 16) +
                           hexfixture::dataRecords(0x1C000000, "\x01", 1) + hexfixture::endOfFile();
    QVERIFY(writeFile(path("in.hex"), hex));
    const Run r = flashimg({"1D000000", "32", path("in.hex"), path("out.bin")});
    QCOMPARE(r.exitCode, 0);
    // The size counts from the start address and not from the first data byte: 0x10 of gap and
    // 0x20 of data make 0x30, or 48. Addresses are reported in lower case though the argument was
    // in upper case.
    QCOMPARE(r.output, "\n[flashimg] Ignoring address 0x1c000000" +
                           report(path("out.bin"), "1d000000", "1d000030", "30 (48)"));
    // The gap before the data holds FF like erased flash, and one more FF follows the last byte.
    QCOMPARE(readFile(path("out.bin")), QByteArray(0x10, '\xFF') + QByteArray(0x20, '\x5A') + '\xFF');
}

void TestFlashimgProgram::faultyRecordStillWritesImage_data() {
    QTest::addColumn<QByteArray>("hex");
    // Each row starts with this good record and then has its fault, so these two bytes are what
    // must reach the image.
    const QByteArray twoBytes = hexfixture::record(0, 0, "\x01\x02");
    // The bytes 01 00 02 00 03 add up to 6, so the right checksum would be FA.
    QTest::newRow("wrong checksum") << twoBytes + hexfixture::recordWithChecksum(0, 2, "\x03", 0x12);
    // A good data record follows the faulty address record; it must not be placed, as the address
    // it belongs to is unknown.
    QTest::newRow("wrong checksum in an address record")
        << twoBytes + hexfixture::recordWithChecksum(4, 0, QByteArray("\x00\x01", 2), 0x00) +
               hexfixture::record(0, 2, "\x03") + hexfixture::endOfFile();
    // All records are good here; the missing end record alone counts as the fault, since the file
    // may have been cut off.
    QTest::newRow("no end record") << twoBytes + "\r\n";
    QTest::newRow("characters that are no hexadecimal digits")
        << twoBytes + ":08000200GGGGZZ!!0102030478\r\n" + hexfixture::endOfFile();
    // With a 0 in place of the blank the record would be complete and its checksum FA right, so a
    // reader that took blanks for zeros would place a third byte.
    QTest::newRow("a blank inside a record") << twoBytes + ":01000200 3FA\r\n" + hexfixture::endOfFile();
    // The record announces three data bytes, but the file ends after the first.
    QTest::newRow("a record cut short by the end of the file") << twoBytes + ":0300020003";
    // record() computes a correct checksum, so the length is the only fault: a segment takes two
    // bytes.
    QTest::newRow("extended segment of three bytes")
        << twoBytes + hexfixture::record(2, 0, QByteArray("\0\0\0", 3)) + hexfixture::endOfFile();
}

void TestFlashimgProgram::faultyRecordStillWritesImage() {
    // What was read so far is written, but the exit code tells that it is not the whole file.
    QFETCH(QByteArray, hex);
    QVERIFY(writeFile(path("in.hex"), hex));
    const Run r = flashimg({"0", "256", path("in.hex"), path("out.bin")});
    // 2 sets this apart from 1, with which the refusals and failed reads or writes above leave the
    // old image alone.
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.output, "\n[flashimg] Check sum or other error error\n" +
                           report(path("out.bin"), "0", "2", "2 (2)"));
    QCOMPARE(readFile(path("out.bin")), QByteArray("\x01\x02\xFF"));
}

void TestFlashimgProgram::nothingPlaced() {
    QVERIFY(writeFile(path("in.hex"), hexfixture::endOfFile()));
    QVERIFY(writeFile(path("out.bin"), "old image"));
    const Run r = flashimg({"1d00e000", "256", path("in.hex"), path("out.bin")});
    QCOMPARE(r.exitCode, 0);
    // With no data the end equals the start, and the size is 0.
    QCOMPARE(r.output, report(path("out.bin"), "1d00e000", "1d00e000", "0 (0)"));
    bool ok = false;
    // The old image is replaced by an empty file, without the FF that follows data in the other
    // images.
    QCOMPARE(readFile(path("out.bin"), &ok), QByteArray());
    // An empty array alone need not mean an empty file, so the success of the reading is checked
    // as well.
    QVERIFY(ok);
}

void TestFlashimgProgram::fullImage() {
    // Data filling all 512 KiB: the file is the image plus the one erased byte after it.
    QRandomGenerator rng(7);
    // 0x80000 bytes are exactly the 512 KiB of the window: the last byte sits at 1d07ffff and the
    // reported end is 1d080000.
    const QByteArray data = randomBytes(rng, 0x80000);
    QVERIFY(writeFile(path("in.hex"), hexfixture::dataRecords(0x1D000000, data, 32) + hexfixture::endOfFile()));
    const Run r = flashimg({"1d000000", "512", path("in.hex"), path("out.bin")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.output, report(path("out.bin"), "1d000000", "1d080000", "80000 (524288)"));
    QCOMPARE(readFile(path("out.bin")), data + '\xFF');
}

void TestFlashimgProgram::sameImageAsSrecCat_data() {
    QTest::addColumn<int>("perRecord");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("16-byte records ascending") << 16 << false << 1u;
    QTest::newRow("32-byte records descending") << 32 << true << 2u;
    // 255 is the most that the length byte can say. It does not divide 64 KiB, so records are also
    // cut short at the boundaries.
    QTest::newRow("255-byte records ascending") << 255 << false << 3u;
    QTest::newRow("64-byte records descending") << 64 << true << 4u;
    QTest::newRow("1-byte records ascending") << 1 << false << 5u;
}

void TestFlashimgProgram::sameImageAsSrecCat() {
    QFETCH(int, perRecord);
    QFETCH(bool, descending);
    QFETCH(quint32, seed);
    const quint32 start = 0x1D000000;
    QRandomGenerator rng(seed);

    // Random stretches with gaps, the first at the start address, over a 64 KiB boundary.
    QList<QByteArray> chunks;
    quint32 at = start;
    // A stretch starts below 0x30000 and has at most 5999 bytes, so all data stays inside the 256
    // KiB (0x40000) window and nothing is ignored.
    while (at < start + 0x30000) {
        const int size = int(rng.bounded(1, 6000));
        chunks.append(hexfixture::dataRecords(at, randomBytes(rng, size), perRecord));
        at += quint32(size) + rng.bounded(0, 3000);
    }
    // Whole stretches change places while the records inside each keep their order. This works
    // because dataRecords begins each stretch with its own address record.
    if (descending)
        std::reverse(chunks.begin(), chunks.end());
    QVERIFY(writeFile(path("in.hex"), chunks.join() + hexfixture::endOfFile()));

    const Run ours = flashimg({"1d000000", "256", path("in.hex"), path("ours.bin")});
    QCOMPARE(ours.exitCode, 0);
    // srec_cat fills the gaps with FF between the file's lowest and highest address, then moves
    // the result down to 0; unmoved, the binary file would begin with padding up to the start
    // address. The first stretch lies at the start address, so both images begin with the same
    // byte.
    const Run theirs = runProgram("srec_cat", {"(", path("in.hex"), "-Intel", "-fill", "0xFF", "-over",
                                               path("in.hex"), "-Intel", ")", "-offset", "-0x1D000000",
                                               "-o", path("theirs.bin"), "-Binary"});
    // A srec_cat that is not installed also ends up here, with exit code -1.
    QVERIFY2(theirs.exitCode == 0, theirs.output.constData());
    const QByteArray image = readFile(path("ours.bin"));
    QVERIFY(!image.isEmpty());
    // srec_cat stops at the last data byte, so the additional FF is checked by itself and taken
    // off before the comparison.
    QCOMPARE(image.back(), '\xFF');
    QCOMPARE(image.chopped(1), readFile(path("theirs.bin")));
}

void TestFlashimgProgram::addressRecordsAsSrecCat_data() {
    using hexfixture::extendedLinear;
    using hexfixture::extendedSegment;
    using hexfixture::record;
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("kib");
    QTest::addColumn<QByteArray>("to"); // the end address the report gives
    QRandomGenerator rng(21);
    const QByteArray sixteen = randomBytes(rng, 16);
    // 0x1000 * 16 + 0x8000 is 0x18000, and 16 bytes from there end at 0x18010.
    QTest::newRow("segment times 16") << extendedSegment(0x1000) + record(0, 0x8000, sixteen) << "0" << "128"
                                      << QByteArray("18010");
    // The later address record replaces the earlier one: 0x20000 + 0x10 + 16 gives 0x20020, where
    // adding both bases would give 0x30020.
    QTest::newRow("linear after segment") << extendedSegment(0x1000) + extendedLinear(0x0002) + record(0, 0x10, sixteen)
                                          << "0" << "256" << QByteArray("20020");
    // The same rule the other way round: 0x30000 + 0x10 + 16 is 0x30020, with nothing left of the
    // linear base.
    QTest::newRow("segment after linear") << extendedLinear(0x0002) + extendedSegment(0x3000) + record(0, 0x10, sixteen)
                                          << "0" << "256" << QByteArray("30020");
    // Eight bytes go to 0x1FFF8 and the other eight wrap to the start of the segment at 0x10000,
    // so the end is 0x20000 and not 0x20008.
    QTest::newRow("offset wrapping within a segment")
        << extendedSegment(0x1000) + record(0, 0xFFF8, sixteen) << "0" << "128" << QByteArray("20000");
    // 0xFFFF0 + 0xFFE0 is 0x10FFD0, above 1 MiB: the sum is not cut to 20 bits.
    QTest::newRow("segment beyond 1 MiB") << extendedSegment(0xFFFF) + record(0, 0xFFE0, sixteen) << "100000" << "64"
                                          << QByteArray("10ffe0");
    // 64 slots of 4 KiB fill the 256 KiB window. The end depends on the random stretches, so it is
    // left empty and the test skips that check.
    QTest::newRow("mixed address records") << mixedAddressRecords(rng, 0x40000, 64) << "40000" << "256"
                                           << QByteArray();
    // A window that ends at 4 GiB, or would end past it: the top of the address space.
    const QByteArray top = extendedLinear(0xFFFF) + record(0, 0x0000, sixteen) + record(0, 0xFFF0, sixteen);
    // The last byte is at ffffffff, so the end is 2^32, which takes nine digits and more than 32
    // bits.
    QTest::newRow("window ending at 4 GiB") << top << "ffff0000" << "64" << QByteArray("100000000");
    QTest::newRow("window reaching past 4 GiB") << top << "ffff0000" << "4194303" << QByteArray("100000000");
    // Only eight of the sixteen bytes fit below 4 GiB, and the end must stay at the top of the
    // address space.
    QTest::newRow("data running past 4 GiB") << extendedLinear(0xFFFF) + record(0, 0xFFF8, sixteen) << "ffff0000"
                                             << "64" << QByteArray("100000000");
}

void TestFlashimgProgram::addressRecordsAsSrecCat() {
    QFETCH(QByteArray, hex);
    QFETCH(QString, start);
    QFETCH(QString, kib);
    QFETCH(QByteArray, to);
    QVERIFY(writeFile(path("in.hex"), hex + hexfixture::endOfFile()));
    const Run ours = flashimg({start, kib, path("in.hex"), path("ours.bin")});
    QCOMPARE(ours.exitCode, 0);
    // The blank behind the end address keeps a longer number with the same first digits from
    // matching.
    if (!to.isEmpty())
        QVERIFY2(ours.output.contains("\nFrom " + start.toLatin1() + " to " + to + " "), ours.output.constData());

    // srec_cat's bytes over the same window, moved down to 0 first so that a window at the top
    // of the address space is no special case for it.
    const quint64 startValue = start.toULongLong(nullptr, 16);
    // The smallest of the requested window, the 512 KiB an image can hold and the distance to 4
    // GiB. For ffff0000 and 4194303 KiB that is the distance, 65536.
    const quint64 length = std::min<quint64>({kib.toULongLong() * 1024, 0x80000, (Q_UINT64_C(1) << 32) - startValue});
    const QString window = "0x" + QString::number(length, 16);
    // Cropping drops the data outside the window and the fill covers all of it, so srec_cat's file
    // has exactly `length` bytes.
    const Run theirs = runProgram("srec_cat", {path("in.hex"), "-Intel", "-offset", "-0x" + start, "-crop", "0", window,
                                               "-fill", "0xFF", "0", window, "-o", path("theirs.bin"), "-Binary"});
    QVERIFY2(theirs.exitCode == 0, theirs.output.constData());
    QByteArray image = readFile(path("ours.bin"));
    QVERIFY(!image.isEmpty());
    QCOMPARE(image.back(), '\xFF');
    image.chop(1);
    // Must hold before the next line, which uses the difference as the size of the padding.
    QVERIFY(quint64(image.size()) <= length);
    // The program's image ends at its last data byte, while the other file runs to the end of the
    // window; FF makes up the difference.
    QCOMPARE(image + QByteArray(qsizetype(length) - image.size(), '\xFF'), readFile(path("theirs.bin")));
}

// The tests run child processes but show nothing, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestFlashimgProgram)
#include "test_flashimg_program.moc"
