// The flashimg program as a user runs it: arguments, messages, exit codes, files, and the
// image compared with srec_cat's on generated HEX files.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include "hex_file_writer.h"
#include "test_files.h"

using testsupport::readFile;
using testsupport::writeFile;

namespace {
struct Run {
    int exitCode = -1;
    QByteArray output;
};

Run runProgram(const QString &program, const QStringList &args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
}

Run flashimg(const QStringList &args) { return runProgram(testsupport::binPath("flashimg"), args); }

const QByteArray kUsage("\nflashimg Converts 32 bit files for flash Version 1.2"
                        "\nExample:"
                        "\nflashimg 1d00e000 256 hexfile binfile"
                        "\nWhere 1d00e000 is the start address in hex (without the 0x)"
                        "\n      256 is the size of flash in K");

QByteArray report(const QString &bin, const char *from, const char *to, const char *size) {
    return "\n\n" + bin.toLocal8Bit() + " created \nFrom " + from + " to " + to + " \nSize " + size;
}

QByteArray randomBytes(QRandomGenerator &rng, int n) {
    QByteArray data(n, '\0');
    for (char &c : data)
        c = char(rng.bounded(256));
    return data;
}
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
    void conversionReport();
    void faultyRecordStillWritesImage();
    void nothingPlaced();
    void fullImage();
    void sameImageAsSrecCat_data();
    void sameImageAsSrecCat();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString path(const QString &name) const { return dir_->filePath(name); }
};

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
    QTest::newRow("nine digits") << QStringList{"1d00e0000", "256", "in.hex", "out.bin"}
                                 << QByteArray("\nProblem with flash_start address 1d00e0000");
    QTest::newRow("not hexadecimal") << QStringList{"1d00g000", "256", "in.hex", "out.bin"}
                                     << QByteArray("\nProblem with flash_start address 1d00g000");
    QTest::newRow("empty address") << QStringList{"", "256", "in.hex", "out.bin"}
                                   << QByteArray("\nProblem with flash_start address ");
}

void TestFlashimgProgram::refusals() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, output);
    for (QString &a : args)
        if (a.endsWith(".hex") || a.endsWith(".bin"))
            a = path(a);
    const Run r = flashimg(args);
    QCOMPARE(r.output, output);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!QFile::exists(path("out.bin")));
}

void TestFlashimgProgram::missingHexFileLeavesImageAlone() {
    QVERIFY(writeFile(path("out.bin"), "keep me"));
    const Run r = flashimg({"0", "256", path("missing.hex"), path("out.bin")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.output, "\n[flashimg] Cannot open HEX file " + path("missing.hex").toLocal8Bit() +
                           ": No such file or directory\n");
    QCOMPARE(readFile(path("out.bin")), QByteArray("keep me"));
}

void TestFlashimgProgram::unwritableImage() {
    const QString image = path("no-such-folder/out.bin");
    const Run r = flashimg({"0", "256", path("in.hex"), image});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.output, "\n[flashimg] Cannot create image file " + image.toLocal8Bit() +
                           ": No such file or directory\n");
}

void TestFlashimgProgram::hexFileAsImageRefused() {
    const QByteArray before = readFile(path("in.hex"));
    QVERIFY(QFile::link(path("in.hex"), path("alias.bin")));
    const Run r = flashimg({"0", "256", path("in.hex"), path("alias.bin")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.output.contains("is the HEX file itself"));
    QCOMPARE(readFile(path("in.hex")), before);
}

void TestFlashimgProgram::conversionReport() {
    const QByteArray hex = hexfixture::dataRecords(0x1D000010, QByteArray(0x20, '\x5A'), 16) +
                           hexfixture::dataRecords(0x1C000000, "\x01", 1) + hexfixture::endOfFile();
    QVERIFY(writeFile(path("in.hex"), hex));
    const Run r = flashimg({"1D000000", "32", path("in.hex"), path("out.bin")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.output, "\n[flashimg] Ignoring address 0x1c000000" +
                           report(path("out.bin"), "1d000000", "1d000030", "30 (48)"));
    QCOMPARE(readFile(path("out.bin")), QByteArray(0x10, '\xFF') + QByteArray(0x20, '\x5A') + '\xFF');
}

void TestFlashimgProgram::faultyRecordStillWritesImage() {
    QVERIFY(writeFile(path("in.hex"), hexfixture::record(0, 0, "\x01\x02") +
                                          hexfixture::recordWithChecksum(0, 2, "\x03", 0x12)));
    const Run r = flashimg({"0", "256", path("in.hex"), path("out.bin")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.output, "\n[flashimg] Check sum or other error error\n" +
                           report(path("out.bin"), "0", "2", "2 (2)"));
    QCOMPARE(readFile(path("out.bin")), QByteArray("\x01\x02\xFF"));
}

void TestFlashimgProgram::nothingPlaced() {
    QVERIFY(writeFile(path("in.hex"), hexfixture::endOfFile()));
    QVERIFY(writeFile(path("out.bin"), "old image"));
    const Run r = flashimg({"1d00e000", "256", path("in.hex"), path("out.bin")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.output, report(path("out.bin"), "1d00e000", "1d00e000", "0 (0)"));
    bool ok = false;
    QCOMPARE(readFile(path("out.bin"), &ok), QByteArray());
    QVERIFY(ok);
}

void TestFlashimgProgram::fullImage() {
    // Data filling all 512 KiB: the file is the image plus the one erased byte after it.
    QRandomGenerator rng(7);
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
    while (at < start + 0x30000) {
        const int size = int(rng.bounded(1, 6000));
        chunks.append(hexfixture::dataRecords(at, randomBytes(rng, size), perRecord));
        at += quint32(size) + rng.bounded(0, 3000);
    }
    if (descending)
        std::reverse(chunks.begin(), chunks.end());
    QVERIFY(writeFile(path("in.hex"), chunks.join() + hexfixture::endOfFile()));

    const Run ours = flashimg({"1d000000", "256", path("in.hex"), path("ours.bin")});
    QCOMPARE(ours.exitCode, 0);
    const Run theirs = runProgram("srec_cat", {"(", path("in.hex"), "-Intel", "-fill", "0xFF", "-over",
                                               path("in.hex"), "-Intel", ")", "-offset", "-0x1D000000",
                                               "-o", path("theirs.bin"), "-Binary"});
    QVERIFY2(theirs.exitCode == 0, theirs.output.constData());
    const QByteArray image = readFile(path("ours.bin"));
    QVERIFY(!image.isEmpty());
    QCOMPARE(image.back(), '\xFF');
    QCOMPARE(image.chopped(1), readFile(path("theirs.bin")));
}

QTEST_GUILESS_MAIN(TestFlashimgProgram)
#include "test_flashimg_program.moc"
