// The outside oracle: every recorded stream (real programs behind a pseudo-terminal and the
// hand-made one) gives the same screen, history, cursor and colours in AnsiTerminal as in
// pyte (through pyte_screen.py, which also says where pyte is brought up to xterm).

#include <QTest>

#include "ansi_terminal.h"
#include "screen_dump.h"

class TestPyteOracle : public QObject {
    Q_OBJECT
private slots:
    void sameScreenAsPyte_data();
    void sameScreenAsPyte();
};

void TestPyteOracle::sameScreenAsPyte_data() {
    QTest::addColumn<QString>("name");
    for (const QString &name : ansi_test::recordedStreamNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestPyteOracle::sameScreenAsPyte() {
    QFETCH(QString, name);
    const QByteArray stream = ansi_test::recordedStream(name);
    ansi::AnsiTerminal terminal(24, 80);
    terminal.setHistoryLimit(1 << 24);
    terminal.write(stream);
    const QStringList ours = ansi_test::dumpTerminal(terminal, terminal.takeScrolledOff());
    const QStringList pyte = ansi_test::pyteDump(stream, 24, 80);
    for (qsizetype i = 0; i < std::min(ours.size(), pyte.size()); ++i) {
        if (ours[i] != pyte[i])
            QFAIL(qPrintable(QStringLiteral("line %1 differs:\n  ours: %2\n  pyte: %3").arg(i + 1).arg(ours[i], pyte[i])));
    }
    QCOMPARE(ours.size(), pyte.size());
}

QTEST_APPLESS_MAIN(TestPyteOracle)
#include "test_pyte_oracle.moc"
