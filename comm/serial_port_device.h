#pragma once
// The real device: a QSerialPort, created and used on the port object's I/O thread only
// (a QSerialPort written to from another thread loses its write path for good).
//
// What it adds to QSerialPort:
//  - errors as errno values, read right after the failing call;
//  - 4 data bits, which this platform has not, refused with EINVAL;
//  - a device without modem lines (a pseudo-terminal, some USB CDC devices), whose line
//    calls fail as unsupported, accepts DTR and RTS without effect and reports CTS on;
//  - RTS under CTS flow control, which QSerialPort refuses then, set on the descriptor;
//  - its own read buffer bounded like the port object's input, so while the program is
//    behind the kernel (and, with CTS flow control, the line) holds the rest;
//  - the first read or resource error is passed on once; the many that follow are not, nor
//    one that leaves the line as it was (see passing_port_error.h).

#include <QSerialPort>
#include <functional>
#include <memory>

#include "comm_device.h"

namespace comm {

// Sets (true) or clears RTS on an open descriptor; 0 or the errno value.
using RtsDriver = std::function<int(int descriptor, bool on)>;
// The kernel's modem-line call; a descriptor without modem lines accepts it without effect.
int driveRtsByIoctl(int descriptor, bool on);

class SerialPortDevice final : public CommDevice {
public:
    // `driveRts` sets RTS where QSerialPort will not (tests put in one that records it).
    explicit SerialPortDevice(RtsDriver driveRts = driveRtsByIoctl) : driveRts_(std::move(driveRts)) {}
    ~SerialPortDevice() override;

    OpenStatus open(const QString &path, CommDeviceListener &listener) override;
    int applySettings(const LineSettings &settings) override;
    int setDtr(bool on) override;
    int setRts(bool on) override;
    int readCts(bool &on) override;
    std::function<int(bool &on)> anyThreadCtsReader() override;
    std::function<qint64(const char *data, qint64 size)> anyThreadWriter() override;
    InputCheck takeArrivedInput() override;
    qint64 read(char *data, qint64 maxSize) override;
    void write(const char *data, qint64 size) override;
    qint64 bytesToWrite() const override;
    int purge(bool output) override;
    void close() override;
    void release() override;

private:
    int lastError(int fallback);
    int lineResult(bool done);
    void handleError(QSerialPort::SerialPortError error);

    const RtsDriver driveRts_;
    std::unique_ptr<QSerialPort> port_;
    CommDeviceListener *listener_ = nullptr;
    bool failed_ = false;
};

std::unique_ptr<CommDevice> makeSerialPortDevice();

} // namespace comm
