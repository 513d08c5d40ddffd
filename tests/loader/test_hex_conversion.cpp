// The loader's conversion with the real converter and with scripts in its place: where the
// converter is found, the image it makes, and each outcome that sends nothing.

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "hex_conversion.h"
#include "hex_file_writer.h"
#include "test_files.h"

using namespace loader;

namespace {
// The owner's execute permission is what makes the file count as a program; writeFile alone leaves
// that to the caller.
bool writeScript(const QString &path, const QByteArray &text) {
    return testsupport::writeFile(path, text) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

class TestHexConversion : public QObject {
    Q_OBJECT
private slots:
    void init();
    void converterBesideTheProgramFirstThenOnPath();
    void realConverterMakesTheImage();
    void outcomesThatSendNothing_data();
    void outcomesThatSendNothing();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Qt Test calls this before every test function and every data row. Replacing the pointer deletes
// the previous folder, so an image or script left by one row cannot affect the next.
void TestHexConversion::init() { dir_ = std::make_unique<QTemporaryDir>(); }

void TestHexConversion::converterBesideTheProgramFirstThenOnPath() {
    const QString programFolder = dir_->filePath("bin");
    const QString pathFolder = dir_->filePath("path");
    QVERIFY(QDir().mkpath(programFolder) && QDir().mkpath(pathFolder));
    const QByteArray savedPath = qgetenv("PATH");
    // A failed QVERIFY or QCOMPARE returns from the function at once, so only a guard restores
    // PATH on every way out.
    const auto restore = qScopeGuard([&] { qputenv("PATH", savedPath); });
    // PATH is replaced, not extended, so a flashimg installed on the machine cannot be found. The
    // scripts are only looked up here, never run.
    qputenv("PATH", QFile::encodeName(pathFolder));

    const QString beside = programFolder + "/flashimg";
    QCOMPARE(findConverter(programFolder), beside); // neither: the failure names where it looked
    QVERIFY(writeScript(pathFolder + "/flashimg", "#!/bin/sh\n"));
    QCOMPARE(findConverter(programFolder), pathFolder + "/flashimg");
    QVERIFY(testsupport::writeFile(beside, "not a program")); // not executable: not taken
    QCOMPARE(findConverter(programFolder), pathFolder + "/flashimg");
    QVERIFY(writeScript(beside, "#!/bin/sh\n"));
    QCOMPARE(findConverter(programFolder), beside);
}

void TestHexConversion::realConverterMakesTheImage() {
    // The length takes in the literal's closing zero byte: 4 bytes, 12 characters and the zero
    // make 17.
    const QByteArray data = QByteArray("\x01\x02\x03\x04 the program", 17);
    const QString hex = dir_->filePath("prog.hex");
    // The data starts 0x10 above the window's start, 1d000000, so the image holds 16 erased bytes,
    // the 17 data bytes and one more erased byte, 34 in all.
    QVERIFY(testsupport::writeFile(hex, hexfixture::dataRecords(0x1D000010, data, 8) + hexfixture::endOfFile()));
    QByteArray passedOn;
    // The start and size carry stray spaces, as typed input may, and the conversion must still
    // succeed.
    const ConversionOutcome outcome =
        convertHexFile({testsupport::binPath("flashimg"), hex, " 1d000000", "1 "},
                       [&](const QByteArray &output) { passedOn += output; });
    QCOMPARE(int(outcome.kind), int(ConversionOutcome::Kind::Image));
    QCOMPARE(outcome.text, dir_->filePath("prog.bin"));
    // Erased up to the data, and one erased byte past it, as the converter makes its images.
    QCOMPARE(testsupport::readFile(outcome.text), QByteArray(16, '\xFF') + data + '\xFF');
    // The converter's own messages have to reach the callback on success as well.
    QVERIFY2(passedOn.contains("prog.bin created"), passedOn.constData());
}

void TestHexConversion::outcomesThatSendNothing_data() {
    QTest::addColumn<QByteArray>("converter"); // a script in the converter's place; empty: none there
    QTest::addColumn<bool>("hexThere");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    using Kind = ConversionOutcome::Kind;
    // The converter's fourth argument is the image's path, so this script succeeds with a one-byte
    // image and leaves the absent HEX file as the only cause of refusal.
    const QByteArray fine = "#!/bin/sh\nprintf 'x' > \"$4\"\n";
    QTest::newRow("no HEX file") << fine << false << int(Kind::Refusal) << "hex file does not exist";
    QTest::newRow("converter missing") << QByteArray() << true << int(Kind::Refusal) << "Unable to create binary file";
    // Of the three lines printed only the reason may end up in the outcome's text, not the
    // "created" and "Size" lines after it.
    QTest::newRow("converter gives its reason")
        << QByteArray("#!/bin/sh\necho 'Problem with flash_start address zz'\necho \"$4 created\"\necho 'Size 0'\nexit 1\n")
        << true << int(Kind::ConverterFailed) << "Problem with flash_start address zz";
    // The shell kills itself before printing anything, so there is no reason to quote and the
    // general text is expected. The kind still differs from that of a missing converter, because
    // this one did start.
    QTest::newRow("converter killed silently") << QByteArray("#!/bin/sh\nkill -KILL $$\n") << true
                                               << int(Kind::ConverterFailed) << "Unable to create binary file";
    // This script creates an empty file and exits with 0, so a good exit status alone must not
    // count as an image.
    QTest::newRow("empty image") << QByteArray("#!/bin/sh\n: > \"$4\"\n") << true << int(Kind::Refusal)
                                 << "No data inside the flash window";
}

void TestHexConversion::outcomesThatSendNothing() {
    QFETCH(QByteArray, converter);
    QFETCH(bool, hexThere);
    QFETCH(int, kind);
    QFETCH(QString, text);
    const QString script = dir_->filePath("converter");
    // An empty column leaves the path without a file, which is the missing converter's case.
    if (!converter.isEmpty())
        QVERIFY(writeScript(script, converter));
    const QString hex = dir_->filePath("prog.hex");
    // A lone end record is enough, as none of the scripts reads the HEX file.
    if (hexThere)
        QVERIFY(testsupport::writeFile(hex, hexfixture::endOfFile()));
    const ConversionOutcome outcome = convertHexFile({script, hex, "1d000000", "512"}, [](const QByteArray &) {});
    // Compared as int, the type of the data column.
    QCOMPARE(int(outcome.kind), kind);
    QCOMPARE(outcome.text, text);
}

QTEST_GUILESS_MAIN(TestHexConversion)
#include "test_hex_conversion.moc"
