// The program-wide integer conversion: what it accepts, what it refuses and the error it gives.

#include <QTest>

#include "integer_conversion.h"

using namespace settings;

// Both forms of the conversion, toInteger() which throws and toIntegerOr() which takes a default,
// run over the same rows, so they cannot come to differ on any of these texts.
class TestIntegerConversion : public QObject {
    Q_OBJECT
private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void errorIsARuntimeError();
};

void TestIntegerConversion::accepted_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("decimal") << "9600" << 9600;
    QTest::newRow("plus sign") << "+42" << 42;
    QTest::newRow("minus sign") << "-1" << -1;
    QTest::newRow("leading blanks") << "   17" << 17;
    QTest::newRow("blanks before the sign") << "  -17" << -17;
    // Length alone is no overflow: leading zeros do not count, while the 26 nines among the
    // refused texts do not fit.
    QTest::newRow("leading zeros") << "0000000000000000000000000123" << 123;
    QTest::newRow("dollar") << "$FF" << 255;
    QTest::newRow("dollar, lower case digits") << "$ff" << 255;
    // A bare x is a prefix of its own, with no 0 before it: A0 is 10 * 16 + 0 = 160.
    QTest::newRow("x") << "xA0" << 160;
    QTest::newRow("X") << "XA0" << 160;
    QTest::newRow("0x") << "0x1f" << 31;
    QTest::newRow("0X") << "0X1F" << 31;
    QTest::newRow("0x and zero") << "0x0" << 0;
    // The sign comes before the prefix; "$-1" is refused.
    QTest::newRow("minus with dollar") << "-$10" << -16;
    QTest::newRow("plus with 0x") << "+0x10" << 16;
    QTest::newRow("blanks, sign and x") << " -x7" << -7;
    QTest::newRow("colour default in hex") << "$A00000" << 10485760;
    QTest::newRow("highest") << "2147483647" << 2147483647;
    // 2147483648 does not fit an int, so the literal is a long long that is negated first and then
    // narrowed.
    QTest::newRow("lowest") << "-2147483648" << int(-2147483648LL);
    QTest::newRow("highest in hex") << "$7FFFFFFF" << 2147483647;
    // The lowest value is reached in hexadecimal only with a minus sign, as digits are never taken
    // as a bit pattern.
    QTest::newRow("lowest in hex") << "-0x80000000" << int(-2147483648LL);
}

void TestIntegerConversion::accepted() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(toInteger(text), value);
    // 12345 is none of the expected values, so a text wrongly refused here cannot pass by way of
    // the default.
    QCOMPARE(toIntegerOr(text.toLatin1(), 12345), value);
}

void TestIntegerConversion::refused_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("only blanks") << "   ";
    QTest::newRow("only a sign") << "-";
    QTest::newRow("two signs") << "+-1";
    QTest::newRow("blank after the sign") << "- 1";
    QTest::newRow("tab is no blank") << "\t1";
    // Blanks are skipped in front only.
    QTest::newRow("trailing blank") << "12 ";
    QTest::newRow("trailing letters") << "12abc";
    QTest::newRow("blank between digits") << "1 2";
    QTest::newRow("decimal point") << "1.5";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("hex digit without prefix") << "FF";
    QTest::newRow("dollar without digits") << "$";
    QTest::newRow("0x without digits") << "0x";
    QTest::newRow("x without digits") << "x";
    QTest::newRow("letter past f") << "$FG";
    QTest::newRow("sign after the prefix") << "$-1";
    QTest::newRow("two prefixes") << "0x$1";
    QTest::newRow("x after a digit") << "00x1";
    QTest::newRow("one past the highest") << "2147483648";
    QTest::newRow("one past the lowest") << "-2147483649";
    // $80000000 is 2147483648, one too many, and must not turn into the lowest int.
    QTest::newRow("hex one past the highest") << "$80000000";
    QTest::newRow("hex all ones") << "$FFFFFFFF";
    QTest::newRow("hex one past the lowest") << "-$80000001";
    QTest::newRow("far too many digits") << "99999999999999999999999999";
    QTest::newRow("word") << "yes";
    // Unicode calls this character a digit, but only the ASCII digits count.
    QTest::newRow("arabic-indic digit") << QString::fromUtf8("\xd9\xa3");
}

void TestIntegerConversion::refused() {
    QFETCH(QString, text);
    // UTF-8 here, unlike the accepted rows, because Latin-1 cannot hold the last row's character.
    QCOMPARE(toIntegerOr(text.toUtf8(), 12345), 12345);
    try {
        toInteger(text);
        QFAIL("no error raised");
    } catch (const IntegerConversionError &error) {
        // The message quotes the text exactly as given, blanks and tabs included.
        QCOMPARE(QString::fromUtf8(error.what()), "'" + text + "' is not a valid integer value");
    }
}

void TestIntegerConversion::errorIsARuntimeError() {
    // The program's error report catches std::runtime_error and shows exactly its text.
    try {
        // The leading blank would be skipped by the conversion, yet it has to appear in the
        // message.
        toInteger(" 12x");
        QFAIL("no error raised");
    } catch (const std::runtime_error &error) {
        QCOMPARE(error.what(), "' 12x' is not a valid integer value");
    }
}

// The conversion needs no application object, so none is made.
QTEST_APPLESS_MAIN(TestIntegerConversion)
#include "test_integer_conversion.moc"
