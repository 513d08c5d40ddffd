// The Debian package as cpack builds it from the build folder: the files it holds, and the
// control fields a package manager reads (its dependencies found by dpkg-shlibdeps).

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "installed_layout.h"

using installtest::describe;
using installtest::Run;

class TestDebianPackage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void holdsTheInstalledFiles();
    void controlFields_data();
    void controlFields();

private:
    QTemporaryDir out_;
    QString package_;
};

void TestDebianPackage::initTestCase() {
    QVERIFY(out_.isValid());
    const Run r = installtest::run(QStringLiteral(NERVA_CPACK_COMMAND),
                                   {"--config", NERVA_BUILD_DIR "/CPackConfig.cmake", "-G", "DEB", "-B", out_.path()});
    QVERIFY2(r.exitCode == 0, describe(r));
    const QStringList packages = QDir(out_.path()).entryList({"*.deb"}, QDir::Files);
    QCOMPARE(packages.size(), 1);
    package_ = out_.filePath(packages.first());
}

void TestDebianPackage::holdsTheInstalledFiles() {
    const Run r = installtest::run("dpkg-deb", {"--contents", package_});
    QVERIFY2(r.exitCode == 0, describe(r));
    // "-rwxr-xr-x root/root 376448 2026-12-20 15:21 ./usr/bin/nervaterm": regular files only.
    const QRegularExpression entry(R"(^(-\S+)\s.*\s\./(\S+)$)");
    QStringList files;
    for (const QByteArray &line : r.out.split('\n')) {
        const QRegularExpressionMatch m = entry.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        files << m.captured(2);
        if (files.last().startsWith("usr/bin/"))
            QCOMPARE(m.captured(1), QStringLiteral("-rwxr-xr-x"));
    }
    QStringList expected;
    for (const QString &file : installtest::expectedFiles())
        expected << "usr/" + file;
    QCOMPARE(files.join('\n'), expected.join('\n'));
}

void TestDebianPackage::controlFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    const Run arch = installtest::run("dpkg", {"--print-architecture"});
    QTest::newRow("Package") << "Package" << R"(\Anervaterm\n\z)";
    QTest::newRow("Version") << "Version" << R"(\A)" + QRegularExpression::escape(NERVA_VERSION) + R"(\n\z)";
    QTest::newRow("Architecture") << "Architecture" << R"(\A)" + QRegularExpression::escape(arch.out) + R"(\z)";
    QTest::newRow("Maintainer") << "Maintainer" << R"(\A\S.* <[^<>@\s]+@[^<>@\s]+>\n\z)";
    QTest::newRow("Description") << "Description"
                                 << R"(\ASerial terminal for small microcontroller boards\n .*flashimg.*xmodem-cli)";
    for (const char *library : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6", "libc6"})
        QTest::newRow(library) << "Depends" << QStringLiteral(R"((\A|, )%1 \(>= [^)]+\)(,|\n\z))").arg(library);
}

void TestDebianPackage::controlFields() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    const Run r = installtest::run("dpkg-deb", {"--field", package_, field});
    QVERIFY2(r.exitCode == 0, describe(r));
    const QRegularExpression pattern(value, QRegularExpression::DotMatchesEverythingOption);
    QVERIFY2(pattern.match(QString::fromUtf8(r.out)).hasMatch(), r.out.constData());
}

QTEST_GUILESS_MAIN(TestDebianPackage)
#include "test_debian_package.moc"
