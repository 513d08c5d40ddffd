/*
 * Supplies both sides of an install check: expectedFiles is the list an install must produce, and
 * filesBelow walks a tree into the same form, so the two can be compared directly. run starts a
 * command, blocks until it ends and packs its status and both output streams into a Run. describe
 * turns that Run into the text a failed check prints.
 */
#include "installed_layout.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>

namespace installtest {

// The order matters: callers join this list and compare it as text, so a new file goes in at its
// sorted place.
QStringList expectedFiles() {
    return {
        QStringLiteral("bin/board-load"),
        QStringLiteral("bin/flashimg"),
        QStringLiteral("bin/nervaterm"),
        QStringLiteral("bin/xmodem-cli"),
        QStringLiteral("share/applications/org.nervaterm.nervaterm.desktop"),
        QStringLiteral("share/doc/nervaterm/changelog.gz"),
        QStringLiteral("share/doc/nervaterm/copyright"),
        QStringLiteral("share/icons/hicolor/scalable/apps/nervaterm.svg"),
        QStringLiteral("share/lintian/overrides/nervaterm"),
        QStringLiteral("share/man/man1/board-load.1.gz"),
        QStringLiteral("share/man/man1/flashimg.1.gz"),
        QStringLiteral("share/man/man1/nervaterm.1.gz"),
        QStringLiteral("share/man/man1/xmodem-cli.1.gz"),
        QStringLiteral("share/metainfo/org.nervaterm.nervaterm.metainfo.xml"),
    };
}

QStringList filesBelow(const QString &root) {
    const QDir base(root);
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << base.relativeFilePath(it.next());
    // QDirIterator promises no order, so sorting makes the result comparable.
    files.sort();
    return files;
}

Run run(const QString &program, const QStringList &args, const QString &workDir,
        const QProcessEnvironment &env) {
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    // A bound only against a hang (a program that does not start also ends here): an
    // install or a package build takes seconds.
    if (!p.waitForFinished(300000))
        return {-1, {}, p.errorString().toLocal8Bit()};
    // After a crash exitCode() means nothing, so -1 stands in and a check for 0 fails.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QByteArray describe(const Run &r) {
    return "exit code " + QByteArray::number(r.exitCode) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err;
}

} // namespace installtest
