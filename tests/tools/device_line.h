#pragma once
// A terminal's end of the virtual board's device, opened the way a serial program opens
// it: raw, so bytes pass unchanged both ways. Every read ends after a time without bytes,
// so a board that stays silent fails a test instead of hanging it.

#include <QByteArray>
#include <QString>

class DeviceLine {
public:
    explicit DeviceLine(const QString &path);
    ~DeviceLine();
    DeviceLine(const DeviceLine &) = delete;
    DeviceLine &operator=(const DeviceLine &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool write(const QByteArray &data);

    // Reads until `count` bytes have come, or `timeoutMs` passes without a byte.
    QByteArray read(int count, int timeoutMs = 10000);
    // Reads until the byte `last` has come (it ends the result), or `timeoutMs` passes
    // without a byte.
    QByteArray readThrough(char last, int timeoutMs = 10000);
    // Reads whatever comes until `quietMs` pass without a byte.
    QByteArray readUntilQuiet(int quietMs = 200);

    void close();

private:
    // One byte, or -1 when none came within `timeoutMs`.
    int readByte(int timeoutMs);

    int fd_ = -1;
};
