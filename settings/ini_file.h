#pragma once
// The settings file: typed reads with a default and key-by-key writes on one INI file.
//
// Constructing touches nothing. Each read loads the file and looks the name up (IniDocument);
// a missing or unreadable file, section or key gives the caller's default. Each write loads
// the file, changes its one value and puts the whole text back through a temporary file
// beside it that replaces the old one only once it is complete, so a write that fails leaves
// the file as it was and throws IniWriteError. In a folder that takes no new file the text
// is written into the file in place, when the file itself may be written. A missing folder
// fails the write too, unless the settings file says its folder is to be made. There is nothing
// to flush or close: a write is in the file when it returns, and a later failing write
// leaves the earlier ones in place.
//
// Values are the file's bytes, converted by nothing. Integers are written in decimal and read
// by the program's integer conversion; a bool is written as "1" or "0" and read as an integer,
// any number but 0 being true.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <stdexcept>

#include "settings_file.h"

namespace settings {

class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString &path);
};

class IniFile {
public:
    explicit IniFile(QString path) : path_(std::move(path)) {}
    explicit IniFile(const SettingsFile &file) : path_(file.path), makeFolder_(file.makeFolder) {}

    const QString &path() const { return path_; }

    QByteArray readString(QByteArrayView section, QByteArrayView key, QByteArrayView defaultValue) const;
    std::int32_t readInteger(QByteArrayView section, QByteArrayView key, std::int32_t defaultValue) const;
    bool readBool(QByteArrayView section, QByteArrayView key, bool defaultValue) const;

    void writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    void writeInteger(QByteArrayView section, QByteArrayView key, std::int32_t value);
    void writeBool(QByteArrayView section, QByteArrayView key, bool value);

private:
    QString path_;
    bool makeFolder_ = false;
};

} // namespace settings
