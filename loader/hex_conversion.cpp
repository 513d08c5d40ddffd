/*
 * Runs the converter as a child process and turns its end into one outcome for the caller.
 * convertHexFile checks that the HEX file exists, derives the image name from it and hands both to
 * runAndWait, which blocks while it relays the output and keeps the last line. The exit state is
 * judged first and the image file looked at only after a success, so a leftover image cannot hide
 * a failed run.
 */
#include "hex_conversion.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>

#include "image_file_name.h"

namespace loader {

namespace {
const QString kConverterName = QStringLiteral("flashimg");
} // namespace

QString findConverter(const QString &programFolder) {
    const QString beside = programFolder + QLatin1Char('/') + kConverterName;
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(kConverterName);
    return onPath.isEmpty() ? beside : onPath;
}

void passOnToStandardOutput(const QByteArray &output) {
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    std::fflush(stdout);
}

bool runAndWait(const QString &program, const QStringList &arguments, const QByteArray &closingLine,
                const std::function<void(const QByteArray &)> &passOn, ProgramEnd &end) {
    QProcess converter;
    converter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    converter.start(program, arguments);
    if (!converter.waitForStarted(-1))
        return false;
    // Fed the same pieces as passOn, since a line may arrive split over several reads.
    LastOutputLine last(closingLine);
    for (bool more = true; more;) {
        // The read below still runs once after this turns false, so output left in the buffer at
        // the end is not lost.
        more = converter.waitForReadyRead(-1); // false once the converter has ended
        const QByteArray output = converter.readAllStandardOutput();
        passOn(output);
        last.add(output);
    }
    // The exit status and code are settled only once the process has finished.
    converter.waitForFinished(-1);
    end.normalExit = converter.exitStatus() == QProcess::NormalExit;
    end.exitCode = converter.exitCode();
    end.lastLine = last.text();
    return true;
}

ConversionOutcome convertHexFile(const HexConversion &request, const std::function<void(const QByteArray &)> &passOn) {
    using Kind = ConversionOutcome::Kind;
    if (!QFileInfo::exists(request.hexFile))
        return {Kind::Refusal, QStringLiteral("hex file does not exist")};
    const QString imageFile = imageFileNameFor(request.hexFile);
    const QString unable = QStringLiteral("Unable to create binary file");
    // Blanks typed around the numbers would make the converter refuse the address.
    const QStringList arguments{request.loadAddress.trimmed(), request.flashSizeK.trimmed(), request.hexFile, imageFile};
    ProgramEnd end;
    // The closing line is built as bytes in the file name encoding, because the output it is held
    // against is raw bytes too.
    if (!runAndWait(request.converter, arguments, QFile::encodeName(imageFile) + " created", passOn, end))
        return {Kind::Refusal, unable};
    if (!end.succeeded()) // whatever image it left is not whole, or is one from an earlier run
        return {Kind::ConverterFailed, end.lastLine.isEmpty() ? unable : QString::fromLocal8Bit(end.lastLine)};
    const QFileInfo image(imageFile);
    // A run can succeed and still leave an empty image, which is refused here so that it is not
    // sent.
    if (image.exists() && image.size() == 0)
        return {Kind::Refusal, QStringLiteral("No data inside the flash window")};
    return {Kind::Image, imageFile};
}

} // namespace loader
