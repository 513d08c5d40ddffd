// The XModem dialog's logic without its window: the protocol items and their engines, the file
// field's names both ways, what Send and Receive start from the field, the session log's name
// of a batch and the batch's log lines.

#include <QTemporaryDir>
#include <QTest>

#include "test_files.h"
#include "xmodem_dialog_logic.h"

using namespace xmodemdialog;

// Calls the dialog's free functions and its batch log directly, without widgets or a port. An
// item's position in the protocol list decides between one file and a batch and picks the engine's
// protocol. The field's text is split into names and joined from them under one quoting rule, and
// planTransfer() combines position, direction and field into what to start, or an error that says
// why not. The batch log then turns the events of a running batch into lines and remembers the
// file in progress between them.
class TestXModemDialogLogic : public QObject {
    Q_OBJECT
private slots:
    void protocols_data();
    void protocols();
    void fieldReadsAsNames_data();
    void fieldReadsAsNames();
    void namesComeBackFromTheirText_data();
    void namesComeBackFromTheirText();
    void fieldRefused_data();
    void fieldRefused();
    void plans_data();
    void plans();
    void batchTransferNames_data();
    void batchTransferNames();
    void batchLogLines_data();
    void batchLogLines();
};

void TestXModemDialogLogic::protocols_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("batch");
    // The two engines have separate enums, so both are stored as numbers to share one column.
    QTest::addColumn<int>("engineProtocol"); // TVaXProtocol or TVaYProtocol, as a number
    QTest::newRow("XMODEM") << 0 << "XMODEM" << false << int(TVaXProtocol::XModem);
    QTest::newRow("XMODEM-1K") << 1 << "XMODEM-1K" << false << int(TVaXProtocol::XModem1K);
    QTest::newRow("XMODEM-G") << 2 << "XMODEM-G" << false << int(TVaXProtocol::XModemG);
    QTest::newRow("YMODEM") << 3 << "YMODEM" << true << int(TVaYProtocol::YModem);
    QTest::newRow("YMODEM-G") << 4 << "YMODEM-G" << true << int(TVaYProtocol::YModemG);
}

void TestXModemDialogLogic::protocols() {
    QFETCH(int, index);
    QFETCH(QString, item);
    QFETCH(bool, batch);
    QFETCH(int, engineProtocol);
    QCOMPARE(protocolItems().size(), 5);
    QCOMPARE(protocolItems().at(index), item);
    QCOMPARE(isBatch(index), batch);
    // Each conversion is asked only for positions of its own family, which isBatch() tells apart.
    QCOMPARE(batch ? int(ymodemProtocol(index)) : int(xmodemProtocol(index)), engineProtocol);
}

void TestXModemDialogLogic::fieldReadsAsNames_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("blanks only") << "  \t " << QStringList();
    QTest::newRow("one name") << "/data/a.bin" << QStringList{"/data/a.bin"};
    QTest::newRow("names apart by blanks and tabs") << " a.bin \t b.bin  c " << QStringList{"a.bin", "b.bin", "c"};
    QTest::newRow("a quoted name with a blank") << "\"/data/my file.bin\" b" << QStringList{"/data/my file.bin", "b"};
    // Inside quotes a doubled quote stands for one quote character and does not end the name.
    QTest::newRow("a doubled quote inside quotes") << "\"say \"\"hi\"\".txt\"" << QStringList{"say \"hi\".txt"};
    // Two quotes with nothing between them are a name of no characters, which is not the same as
    // no name: the list has two entries.
    QTest::newRow("an empty quoted name") << "\"\" x" << QStringList{"", "x"};
    // A quote has its special meaning only at the start of a name.
    QTest::newRow("a quote inside a plain name is kept") << "it\"s" << QStringList{"it\"s"};
    QTest::newRow("quoted names side by side") << "\"a b\" \"c d\"" << QStringList{"a b", "c d"};
}

void TestXModemDialogLogic::fieldReadsAsNames() {
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    const FieldNames read = readField(text);
    // An empty error is the sign of a field that was read well, even when it holds no names.
    QCOMPARE(read.error, QString());
    QCOMPARE(read.names, names);
}

void TestXModemDialogLogic::namesComeBackFromTheirText_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain names") << QStringList{"/d/a.bin", "b.bin"} << "/d/a.bin b.bin";
    // Only names that need it are quoted: a blank or a tab would otherwise split them.
    QTest::newRow("blanks and tabs") << QStringList{"/d/my file.bin", "t\tab"} << "\"/d/my file.bin\" \"t\tab\"";
    // A name that is a single quote becomes four: the opening one, the doubled character and the
    // closing one.
    QTest::newRow("quotes") << QStringList{"say \"hi\".txt", "\""} << "\"say \"\"hi\"\".txt\" \"\"\"\"";
    // Without its quotes an empty name would leave no trace in the text and be lost when it is
    // read again.
    QTest::newRow("empty") << QStringList{""} << "\"\"";
    QTest::newRow("none") << QStringList() << "";
}

void TestXModemDialogLogic::namesComeBackFromTheirText() {
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QCOMPARE(fieldText(names), text);
    // The text must read back as the same list, so a change to the quoting on one side has to be
    // made on the other too.
    QCOMPARE(readField(text).names, names);
}

void TestXModemDialogLogic::fieldRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // Positions count from 1, and the one reported is the opening quote's, not the end of the text
    // where its partner was missed.
    QTest::newRow("a quote not closed") << "a \"b c" << "File names: the quote at position 3 is not closed";
    // The last two quotes are read as one quote character inside the name, so the quote opened at
    // position 1 has no partner.
    QTest::newRow("a doubled quote at the end is no close")
        << "\"b\"\"" << "File names: the quote at position 1 is not closed";
    // Here the position is the closing quote's: quote, a, blank, b, quote makes 5.
    QTest::newRow("text right after the closing quote")
        << "\"a b\"c" << "File names: a blank must follow the closing quote at position 5";
}

void TestXModemDialogLogic::fieldRefused() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    const FieldNames read = readField(text);
    QCOMPARE(read.error, error);
    // After an error no names are given, not even those read before the fault, so a faulty field
    // cannot start part of a batch.
    QCOMPARE(read.names, QStringList());
}

void TestXModemDialogLogic::plans_data() {
    // "<dir>" in the field stands for a folder that exists, "<file>" for a file in it.
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("error");
    // Quotes and blanks are not interpreted for a single file: the whole text is its name, so a
    // path with blanks needs no quotes here.
    QTest::newRow("XModem takes the field as it stands")
        << 1 << true << "\"my file\" x" << false << "\"my file\" x" << QStringList() << "" << "";
    // A folder as the name is not refused at this stage: the plan for a single file passes the
    // text on unchecked.
    QTest::newRow("XModem receive too") << 2 << false << "<dir>" << false << "<dir>" << QStringList() << "" << "";
    QTest::newRow("a batch to send") << 3 << true << "a.bin \"b c.bin\"" << true << "" << QStringList{"a.bin", "b c.bin"}
                                     << "" << "";
    // A field of blanks reads without error but gives no names, and a batch needs at least one to
    // send.
    QTest::newRow("a batch of none")
        << 4 << true << "  " << true << "" << QStringList() << "" << "No file to send: Browse for the files of the batch";
    // The error found in reading the field is passed on as it is.
    QTest::newRow("a faulty field") << 3 << true << "\"a" << true << "" << QStringList() << ""
                                    << "File names: the quote at position 1 is not closed";
    QTest::newRow("a batch into a folder") << 3 << false << "<dir>" << true << "" << QStringList() << "<dir>" << "";
    QTest::newRow("into a file") << 4 << false << "<file>" << true << "" << QStringList() << ""
                                 << "<file> is not a folder: Browse for the folder to receive into";
    // A missing folder gets the same answer as a file in its place: the plan accepts just a folder
    // that is there.
    QTest::newRow("into a folder that is not there") << 3 << false << "<dir>/gone" << true << "" << QStringList() << ""
                                                      << "<dir>/gone is not a folder: Browse for the folder to receive into";
    QTest::newRow("into two folders")
        << 3 << false << "<dir> <dir>" << true << "" << QStringList() << "" << "Name one folder to receive the batch into";
    // No name and two names share one message, since a receive needs exactly one.
    QTest::newRow("into no folder")
        << 4 << false << "" << true << "" << QStringList() << "" << "Name one folder to receive the batch into";
}

void TestXModemDialogLogic::plans() {
    QFETCH(int, protocol);
    QFETCH(bool, send);
    QFETCH(QString, field);
    QFETCH(bool, batch);
    QFETCH(QString, fileName);
    QFETCH(QStringList, files);
    QFETCH(QString, folder);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(testsupport::writeFile(dir.filePath("file.bin"), "data"));
    // The paths go in without quotes, so the rows rely on a temporary folder whose path has no
    // blank; otherwise one name would be read as two.
    const auto placed = [&](QString text) {
        return text.replace("<file>", dir.filePath("file.bin")).replace("<dir>", dir.path());
    };
    const TransferPlan plan = planTransfer(protocol, send, placed(field));
    QCOMPARE(plan.batch, batch);
    QCOMPARE(plan.fileName, placed(fileName));
    // Compared as written, because the rows that expect files use no placeholder.
    QCOMPARE(plan.files, files);
    QCOMPARE(plan.folder, placed(folder));
    QCOMPARE(plan.error, placed(error));
}

void TestXModemDialogLogic::batchTransferNames_data() {
    QTest::addColumn<bool>("send");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("name");
    QTest::newRow("send") << true << int(TVaYProtocol::YModem) << "YMODEM send of /d/a.bin, /d/b c.bin (YMODEM)";
    QTest::newRow("receive") << false << int(TVaYProtocol::YModemG) << "YMODEM receive into /in (YMODEM-G)";
}

void TestXModemDialogLogic::batchTransferNames() {
    QFETCH(bool, send);
    QFETCH(int, protocol);
    QFETCH(QString, name);
    // Files and folder are both passed each time, and the direction decides which of them the name
    // mentions. The files are joined by commas without quotes.
    QCOMPARE(batchTransferName(send, {"/d/a.bin", "/d/b c.bin"}, "/in", TVaYProtocol(protocol)), name);
}

void TestXModemDialogLogic::batchLogLines_data() {
    // Events as "begin NAME SIZE", "done NAME SIZE" and "end"; the lines they give.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("two files complete")
        << QStringList{"begin /d/a.bin 3000", "done /d/a.bin 3000", "begin /d/b.bin 1", "done /d/b.bin 1", "end"}
        << QStringList{"File: /d/a.bin, 3000 bytes", "Done: /d/a.bin, 3000 bytes", "File: /d/b.bin, 1 bytes",
                       "Done: /d/b.bin, 1 bytes"};
    // The size at the start is 0 when the sender gave none; the closing line has the 17 bytes
    // really received.
    QTest::newRow("a size not given") << QStringList{"begin in/x.txt 0", "done in/x.txt 17", "end"}
                                      << QStringList{"File: in/x.txt, 0 bytes", "Done: in/x.txt, 17 bytes"};
    // File b was begun but never done, so the end of the transfer reports it as failed; a was done
    // and is not mentioned again.
    QTest::newRow("the second file cut off")
        << QStringList{"begin a 5", "done a 5", "begin b 9", "end"}
        << QStringList{"File: a, 5 bytes", "Done: a, 5 bytes", "File: b, 9 bytes", "Failed: b"};
    // With no file in progress the end adds no line.
    QTest::newRow("ended before any file") << QStringList{"end"} << QStringList();
    // The first end also forgets the file, or the second one would report a as failed again.
    QTest::newRow("a second transfer starts clean")
        << QStringList{"begin a 5", "end", "end"} << QStringList{"File: a, 5 bytes", "Failed: a"};
}

void TestXModemDialogLogic::batchLogLines() {
    QFETCH(QStringList, events);
    QFETCH(QStringList, lines);
    BatchLog log;
    QStringList written;
    for (const QString &event : events) {
        // The parts are split at blanks, so a name in these events may not contain one. Any event
        // other than "begin" or "done" counts as the end.
        const QStringList part = event.split(' ');
        if (part.first() == "begin")
            written.append(log.fileBegun(part.at(1), part.at(2).toInt()));
        else if (part.first() == "done")
            written.append(log.fileDone(part.at(1), part.at(2).toLongLong()));
        else if (const std::optional<QString> line = log.transferEnded())
            written.append(*line);
    }
    QCOMPARE(written, lines);
}

// The main without a GUI is enough, as no widget is created here, and it lets the tests run
// without a display.
QTEST_GUILESS_MAIN(TestXModemDialogLogic)
#include "test_xmodem_dialog_logic.moc"
