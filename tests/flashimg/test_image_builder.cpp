// Placing records into the image: the window, address records, order, faults, image bounds,
// the top of the address space.

#include <QTest>
#include <memory>

#include "hex_file_writer.h"
#include "image_builder.h"

using namespace flashimg;
using hexfixture::dataRecords;
using hexfixture::endOfFile;
using hexfixture::extendedLinear;
using hexfixture::extendedSegment;
using hexfixture::record;

namespace {
// What one run of `buildImage` leaves behind: its result, the messages joined in order, and the
// image. The image is held by pointer, which keeps its large buffer off the stack and lets the
// struct be returned by moving. `at()` copies `n` bytes starting at an offset from the start
// address, not at an absolute address; it checks no bounds, so the caller must keep offset + n
// within the image.
struct Built {
    BuildResult result;
    QByteArray messages;
    std::unique_ptr<Image> image = std::make_unique<Image>();
    QByteArray at(std::uint32_t offset, int n) const {
        return QByteArray(reinterpret_cast<const char *>(image->data() + offset), n);
    }
};

// Runs hex text through `HexInput`, `RecordReader` and `buildImage`, the chain that the tests
// below share. `start` is the address that lands at image offset 0, and `window` is in bytes.
Built build(const QByteArray &hex, std::uint32_t start, std::uint32_t window) {
    Built b;
    // Erased state: a byte still 0xFF afterwards was not written, which the tests rely on to prove
    // that something was left out.
    b.image->fill(0xFF);
    HexInput input(std::string_view(hex.constData(), size_t(hex.size())));
    RecordReader reader(input);
    // Messages are appended without a separator, so comparing the whole string also proves that
    // nothing else was reported.
    b.result = buildImage(start, window, *b.image, reader,
                          [&b](std::string_view m) { b.messages.append(m.data(), qsizetype(m.size())); });
    return b;
}

// The step of 7 is odd, so 256 bytes in a row all differ and data placed one byte off cannot
// match. The seed shifts the sequence: seed 1 starts 13, 20, 27 and seed 2 starts 26, 33, 40.
QByteArray pattern(int n, int seed = 1) {
    QByteArray data(n, '\0');
    for (int i = 0; i < n; ++i)
        data[i] = char((i * 7 + seed * 13) & 0xFF);
    return data;
}

// Reported both for a faulty record and for input that runs out before an end record; the tests
// compare it in full.
const QByteArray kChecksumError("\n[flashimg] Check sum or other error error\n");
} // namespace

// Checks where `buildImage` puts record data and when it stops. Each test composes hex text from
// the fixture functions, passes it to `build()` and then compares image bytes, messages, the end
// address (one past the highest byte placed) and `reachedEnd`.
class TestImageBuilder : public QObject {
    Q_OBJECT
private slots:
    void window_data();
    void window();
    void addressRecords();
    void addressBase_data();
    void addressBase();
    void orderAndOverlap();
    void faultyRecordStopsReading();
    void countZeroEndsReading();
    void missingEndRecord();
    void imageBounds_data();
    void imageBounds();
};

// Both ends of the window are inclusive: an address is accepted from start up to and including
// start + window. That is why a window of 0 still takes the start itself.
void TestImageBuilder::window_data() {
    QTest::addColumn<uint>("address");
    QTest::addColumn<uint>("window");
    QTest::addColumn<bool>("placed");
    const uint start = 0x1D000000;
    QTest::newRow("at the start") << start << 0x8000u << true;
    // Fifteen of this record's sixteen bytes would fall inside the window, yet it is dropped whole
    // because its first address is below the start.
    QTest::newRow("one below the start") << start - 1 << 0x8000u << false;
    QTest::newRow("inside") << start + 0x100 << 0x8000u << true;
    QTest::newRow("exactly at the upper end") << start + 0x8000 << 0x8000u << true;
    QTest::newRow("one past the upper end") << start + 0x8001 << 0x8000u << false;
    QTest::newRow("window 0 takes only the start") << start << 0u << true;
    QTest::newRow("window 0 refuses the next address") << start + 1 << 0u << false;
}

void TestImageBuilder::window() {
    QFETCH(uint, address);
    QFETCH(uint, window);
    QFETCH(bool, placed);
    const uint start = 0x1D000000;
    const QByteArray data = pattern(16);
    // One record even where it crosses 64 KiB: only its first address is tested.
    const QByteArray hex = extendedLinear(std::uint16_t(address >> 16)) +
                           record(0, std::uint16_t(address & 0xFFFF), data) + endOfFile();
    const Built b = build(hex, start, window);
    QCOMPARE(b.result.placedAny, placed);
    // The offset is computed only for placed records; for the address below the start, `address -
    // start` would wrap to 0xFFFFFFFF and `at()` would read far outside the image.
    if (placed) {
        QCOMPARE(b.at(address - start, 16), data);
        QCOMPARE(b.result.endAddress, quint64(address) + 16);
        QCOMPARE(b.messages, QByteArray());
        QVERIFY(b.result.reachedEnd);
    } else {
        // The address is printed in lower-case hex without padding, and the message starts with a
        // line break but does not end with one.
        QCOMPARE(b.messages, "\n[flashimg] Ignoring address 0x" + QByteArray::number(address, 16));
        QCOMPARE(b.result.endAddress, quint64(0));
    }
}

void TestImageBuilder::addressRecords() {
    // Without an address record the 16-bit addresses stand alone; start address records change
    // nothing; a record crossing 64 KiB after an extended linear address simply continues.
    const QByteArray hex = record(0, 0x0010, "\x11\x22") +
                           record(3, 0, QByteArray("\x00\x00\x12\x34", 4)) +
                           record(5, 0, QByteArray("\x00\x00\x12\x34", 4)) +
                           record(0, 0x0020, "\x33") +
                           extendedLinear(0x0001) + record(0, 0x0000, "\x44") +
                           extendedLinear(0x0000) + record(0, 0xFFFE, "\x55\x66\x77\x88") + endOfFile();
    const Built b = build(hex, 0, 0x20000);
    QCOMPARE(b.messages, QByteArray());
    QCOMPARE(b.at(0x10, 2), QByteArray("\x11\x22"));
    QCOMPARE(b.at(0x20, 1), QByteArray("\x33"));
    QCOMPARE(b.at(0xFFFE, 4), QByteArray("\x55\x66\x77\x88"));
    // The last record covers 0xFFFE to 0x10001, so its third byte replaces the 0x44 written
    // earlier.
    QCOMPARE(b.at(0x10000, 1), QByteArray("\x77")); // the later record overwrote 0x10000
    // The bytes 0x12 to 0x1F between the first two data records stay erased.
    QCOMPARE(b.at(0x12, 0x0E), QByteArray(0x0E, '\xFF'));
    QCOMPARE(b.result.endAddress, 0x10002u);
}

// A segment value is multiplied by 16 and a linear value by 65536, and the latest address record
// replaces the base set before it, whichever kind it was.
void TestImageBuilder::addressBase_data() {
    // Records read from a start address; `image` is what must stand from there on.
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<uint>("start");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<quint64>("end");
    const QByteArray gap(15, '\xFF');
    QTest::newRow("segment times 16") << extendedSegment(0x1000) + record(0, 0x8000, "\x11\x22") << 0x18000u
                                      << QByteArray("\x11\x22") << Q_UINT64_C(0x18002);
    QTest::newRow("segment 0 keeps the 16-bit address") << extendedSegment(0) + record(0, 0x8000, "\x11")
                                                        << 0x8000u << QByteArray("\x11") << Q_UINT64_C(0x8001);
    // 0xFFFF * 16 + 0xFFF0 = 0x10FFE0, so the sum must not be cut to 20 bits.
    QTest::newRow("segment reaching past 1 MiB") << extendedSegment(0xFFFF) + record(0, 0xFFF0, "\x11")
                                                 << 0x10FFE0u << QByteArray("\x11") << Q_UINT64_C(0x10FFE1);
    QTest::newRow("linear after segment: the linear base")
        << extendedSegment(0x1000) + extendedLinear(0x0002) + record(0, 0x10, "\x11") << 0x20010u
        << QByteArray("\x11") << Q_UINT64_C(0x20011);
    // 0x3000 * 16 + 0x10 = 0x30010; if the linear base were kept and added, the byte would land at
    // 0x50010.
    QTest::newRow("segment after linear: the segment base")
        << extendedLinear(0x0002) + extendedSegment(0x3000) + record(0, 0x10, "\x11") << 0x30010u
        << QByteArray("\x11") << Q_UINT64_C(0x30011);
    // The three bytes land at 0x30000, 0x30000 + 0x10 and 0x30010 + 0x10, each 16 apart, hence the
    // gaps of 15 erased bytes.
    QTest::newRow("each data record under the base before it")
        << extendedSegment(0x3000) + record(0, 0x00, "\x11") + extendedLinear(0x0003) + record(0, 0x10, "\x22") +
               extendedSegment(0x3001) + record(0, 0x10, "\x33")
        << 0x30000u << "\x11" + gap + "\x22" + gap + "\x33" << Q_UINT64_C(0x30021);
    // Within a segment the offset wraps to the segment's start; under a linear base it goes on.
    QTest::newRow("offset wraps within a segment") << extendedSegment(0x1000) + record(0, 0xFFFE, "\x11\x22\x33\x44")
                                                   << 0x10000u << QByteArray("\x33\x44") << Q_UINT64_C(0x20000);
    // Same records with the start at 0x1FFFE: the two wrapped bytes now lie below the start and
    // must be left out, although the record's first address is accepted.
    QTest::newRow("segment's last bytes before the wrap")
        << extendedSegment(0x1000) + record(0, 0xFFFE, "\x11\x22\x33\x44") << 0x1FFFEu << QByteArray("\x11\x22")
        << Q_UINT64_C(0x20000);
    QTest::newRow("linear offset does not wrap") << extendedLinear(0x0001) + record(0, 0xFFFE, "\x11\x22\x33\x44")
                                                 << 0x1FFFEu << QByteArray("\x11\x22\x33\x44") << Q_UINT64_C(0x20002);
}

void TestImageBuilder::addressBase() {
    QFETCH(QByteArray, hex);
    QFETCH(uint, start);
    QFETCH(QByteArray, image);
    QFETCH(quint64, end);
    const Built b = build(hex + endOfFile(), start, 0x20000);
    QCOMPARE(b.at(0, int(image.size())), image);
    // Sixteen erased bytes behind the expected ones show that nothing spilled over.
    QCOMPARE(b.at(std::uint32_t(image.size()), 16), QByteArray(16, '\xFF'));
    QCOMPARE(b.result.endAddress, end);
    QVERIFY(b.result.reachedEnd);
}

// File order must not matter for separate ranges, while for overlapping ones the later record
// wins.
void TestImageBuilder::orderAndOverlap() {
    const uint start = 0x1D000000;
    const QByteArray low = dataRecords(start, pattern(64, 1), 16);
    const QByteArray high = dataRecords(start + 0x200, pattern(64, 2), 16);
    const Built ascending = build(low + high + endOfFile(), start, 0x1000);
    const Built descending = build(high + low + endOfFile(), start, 0x1000);
    // Compares the full 0x1000 bytes, so the gap between the two ranges is covered too.
    QCOMPARE(ascending.at(0, 0x1000), descending.at(0, 0x1000));
    QCOMPARE(ascending.result.endAddress, start + 0x240);
    // The range at the lower address came last here, so the end address has to be a maximum rather
    // than the end of the latest record.
    QCOMPARE(descending.result.endAddress, start + 0x240);

    const Built overlap = build(dataRecords(start, pattern(32, 1), 32) +
                                    dataRecords(start + 8, QByteArray(4, 'x'), 4) + endOfFile(),
                                start, 0x1000);
    QCOMPARE(overlap.at(8, 4), QByteArray("xxxx"));
    QCOMPARE(overlap.at(12, 20), pattern(32, 1).mid(12));
    // The four later bytes end at start + 12 and must not pull the end address back from start +
    // 32.
    QCOMPARE(overlap.result.endAddress, start + 32);
}

// The middle record's bytes add up to 0x14, so its checksum would have to be 0xEC, not 0. What was
// placed before it stays; the faulty record and the valid one after it leave no trace.
void TestImageBuilder::faultyRecordStopsReading() {
    const QByteArray hex = record(0, 0x00, "\x01\x02") +
                           hexfixture::recordWithChecksum(0, 0x10, "\x03", 0x00) +
                           record(0, 0x20, "\x04") + endOfFile();
    const Built b = build(hex, 0, 0x100);
    QCOMPARE(b.messages, kChecksumError);
    QCOMPARE(b.at(0, 2), QByteArray("\x01\x02"));
    QCOMPARE(b.at(0x10, 1), QByteArray("\xFF"));
    QCOMPARE(b.at(0x20, 1), QByteArray("\xFF"));
    QCOMPARE(b.result.endAddress, 2u);
    QVERIFY(!b.result.reachedEnd);
}

void TestImageBuilder::countZeroEndsReading() {
    // Any record with a count of 0 ends the reading, whatever its type; nothing after it is read.
    const QByteArray hex = record(0, 0x00, "\x01") + record(0, 0x10, {}) + record(0, 0x20, "\x02") +
                           QByteArray(":this is not even a record");
    const Built b = build(hex, 0, 0x100);
    QCOMPARE(b.messages, QByteArray());
    QCOMPARE(b.at(0x20, 1), QByteArray("\xFF"));
    QCOMPARE(b.result.endAddress, 1u);
    // Ending on a count of 0 is regular: no message, and `reachedEnd` is true even without a type
    // 1 record.
    QVERIFY(b.result.reachedEnd);
}

// Running out of input is reported like a faulty record. The data already placed is kept, so
// `placedAny` is true while `reachedEnd` is false.
void TestImageBuilder::missingEndRecord() {
    const Built b = build(record(0, 0x00, "\x01\x02\x03") + "\r\n", 0, 0x100);
    QCOMPARE(b.messages, kChecksumError);
    QCOMPARE(b.result.endAddress, 3u);
    QVERIFY(b.result.placedAny);
    QVERIFY(!b.result.reachedEnd);
}

// `offset` is counted from `start`, `placed` is how many of the record's `count` bytes must
// arrive, and `ignored` tells whether a message is expected. The image holds 0x80000 bytes, so
// window and image limit a record independently.
void TestImageBuilder::imageBounds_data() {
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("offset");
    QTest::addColumn<uint>("windowKiB");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("placed");
    QTest::addColumn<bool>("ignored");
    const uint start = 0x1D000000;
    QTest::newRow("last bytes of the image") << start << 0x7FFF0u << 512u << 16 << 16 << false;
    // 0x80000 - 0x7FFF8 = 8, so eight bytes are placed and the other 247 are dropped without a
    // message.
    QTest::newRow("record running past the image") << start << 0x7FFF8u << 512u << 255 << 8 << false;
    // The window's inclusive end would accept this address, but it is the first one past the
    // image, so the record is ignored.
    QTest::newRow("record at the end of a 512 KiB window") << start << 0x80000u << 512u << 16 << 0 << true;
    QTest::newRow("record beyond the image in a larger window") << start << 0x90000u << 1024u << 16 << 0 << true;
    // The window's end is not taken modulo 2^32, so one that ends at 4 GiB keeps its records.
    QTest::newRow("window ending at 4 GiB, its last bytes") << 0xFFFF0000u << 0xFFF0u << 64u << 16 << 16 << false;
    QTest::newRow("window ending at 4 GiB, its middle") << 0xFFFF0000u << 0x8000u << 64u << 16 << 16 << false;
    // 0xFFFF0000 + 0xFFF8 leaves eight addresses below 4 GiB. The rest must be dropped and not
    // wrap round to address 0.
    QTest::newRow("record running past 4 GiB") << 0xFFFF0000u << 0xFFF8u << 64u << 16 << 8 << false;
    QTest::newRow("window reaching past 4 GiB") << 0xFFFFFF00u << 0xF0u << 4194303u << 16 << 16 << false;
}

void TestImageBuilder::imageBounds() {
    QFETCH(uint, start);
    QFETCH(uint, offset);
    QFETCH(uint, windowKiB);
    QFETCH(int, count);
    QFETCH(int, placed);
    QFETCH(bool, ignored);
    const QByteArray data = pattern(count);
    // A single byte at the start gives each row something placed, so the end address is start + 1
    // when the tested record is ignored.
    const QByteArray hex = dataRecords(start, "\x01", 1) +
                           extendedLinear(std::uint16_t((start + offset) >> 16)) +
                           record(0, std::uint16_t((start + offset) & 0xFFFF), data) + endOfFile();
    const Built b = build(hex, start, windowKiB * 1024);
    QCOMPARE(b.messages.contains("Ignoring address"), ignored);
    QCOMPARE(b.at(0, 1), QByteArray("\x01"));
    // The guard also keeps `at()` from reading past the image in the rows whose offset lies beyond
    // it.
    if (placed > 0)
        QCOMPARE(b.at(offset, placed), data.left(placed));
    // The end address never points past the image, nor past 4 GiB, so the written file stays
    // within it (plus the one erased byte after the end address).
    QCOMPARE(b.result.endAddress, quint64(start) + (placed > 0 ? offset + uint(placed) : 1));
    QVERIFY(b.result.reachedEnd);
}

QTEST_APPLESS_MAIN(TestImageBuilder)
#include "test_image_builder.moc"
