#include "ini_file.h"

#include "ini_document.h"
#include "integer_conversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace settings {

namespace {

// The file's text, empty when there is no file; nothing when a file is there but cannot be read.
std::optional<QByteArray> loadText(const QString &path) {
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return text;
}

std::optional<QByteArray> lookUp(const QString &path, QByteArrayView section, QByteArrayView key) {
    const std::optional<QByteArray> text = loadText(path);
    if (!text)
        return std::nullopt;
    return IniDocument(*text).value(section, key);
}

} // namespace

IniWriteError::IniWriteError(const QString &path)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(path).toStdString()) {}

QByteArray IniFile::readString(QByteArrayView section, QByteArrayView key, QByteArrayView defaultValue) const {
    return lookUp(path_, section, key).value_or(defaultValue.toByteArray());
}

std::int32_t IniFile::readInteger(QByteArrayView section, QByteArrayView key, std::int32_t defaultValue) const {
    const std::optional<QByteArray> text = lookUp(path_, section, key);
    return text ? toIntegerOr(*text, defaultValue) : defaultValue;
}

bool IniFile::readBool(QByteArrayView section, QByteArrayView key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    // A file that is there but cannot be read is not replaced: its other lines would be lost.
    const std::optional<QByteArray> text = loadText(path_);
    if (!text)
        throw IniWriteError(path_);
    IniDocument document(*text);
    document.setValue(section, key, value);
    if (makeFolder_ && !QDir().mkpath(QFileInfo(path_).absolutePath()))
        throw IniWriteError(path_);
    QSaveFile file(path_);
    // Where the folder takes no new file but the file itself may be written (a read-only
    // folder), the new text goes into the file in place; elsewhere the temporary file
    // still replaces the old one only once complete.
    file.setDirectWriteFallback(true);
    // commit() puts the temporary file in place even when writing it failed, so the flush is
    // checked first; a file that is not committed is thrown away when it is destroyed.
    const bool complete =
        file.open(QIODevice::WriteOnly) && file.write(document.text()) == document.text().size() && file.flush();
    if (!complete || !file.commit())
        throw IniWriteError(path_);
}

void IniFile::writeInteger(QByteArrayView section, QByteArrayView key, std::int32_t value) {
    writeString(section, key, QByteArray::number(value));
}

void IniFile::writeBool(QByteArrayView section, QByteArrayView key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

} // namespace settings
