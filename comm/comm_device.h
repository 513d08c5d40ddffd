#pragma once
// The device seam: what the port object needs of a serial device.
//
// A device is created, used and destroyed on the port object's I/O thread only, one device
// per open session. The real one is a QSerialPort (serial_port_device.h); tests put in fakes
// for what a pseudo-terminal cannot show. Calls that can fail return 0 or the errno value.

#include <QString>
#include <functional>
#include <memory>

#include "port_settings.h"

namespace comm {

// Told by the device, on the I/O thread, what happened.
class CommDeviceListener {
public:
    virtual void deviceReadyRead() = 0;
    virtual void deviceBytesWritten() = 0;
    // Reading failed or the device went away; the device must not be touched again.
    virtual void deviceFailed(int error) = 0;

protected:
    ~CommDeviceListener() = default;
};

struct OpenStatus {
    enum Outcome { Opened, NotFound, Refused, SettingsRefused };
    Outcome outcome = Opened;
    int error = 0;
};

class CommDevice {
public:
    virtual ~CommDevice() = default;

    // Opens the device with its driver's default settings; the listener outlives the device.
    virtual OpenStatus open(const QString &path, CommDeviceListener &listener) = 0;
    virtual int applySettings(const LineSettings &settings) = 0;
    // Lines a device does not have are accepted without effect, and CTS then reads on.
    virtual int setDtr(bool on) = 0;
    virtual int setRts(bool on) = 0;
    virtual int readCts(bool &on) = 0;
    // A CTS reader that any thread may call while the device is open, so that a wait for CTS
    // before every byte needs no trip to the I/O thread; none when the device offers none.
    virtual std::function<int(bool &on)> anyThreadCtsReader() { return {}; }
    // A writer that any thread may call while the device is open and has nothing of its own
    // left to send: it hands bytes straight to the driver without blocking and returns how
    // many it took (0 when none, also on an error, which the I/O thread then meets itself).
    // None when the device offers none.
    virtual std::function<qint64(const char *data, qint64 size)> anyThreadWriter() { return {}; }
    // Looks at the driver once, without waiting, and takes in what has arrived there, for
    // `read` (the listener is not told: this is called from its own deviceReadyRead). Idle
    // when nothing has arrived; Stop when the device cannot be watched so or has hung up,
    // which the usual read notification then reports.
    enum class InputCheck { Idle, Taken, Stop };
    virtual InputCheck takeArrivedInput() { return InputCheck::Stop; }
    // Takes what the device has received so far, at most `maxSize` bytes.
    virtual qint64 read(char *data, qint64 maxSize) = 0;
    // Hands bytes to the device, which sends them in the background.
    virtual void write(const char *data, qint64 size) = 0;
    // Bytes handed over by `write` and not yet sent.
    virtual qint64 bytesToWrite() const = 0;
    // Discards everything received and, with `output`, everything not yet sent, in the
    // device and its driver.
    virtual int purge(bool output) = 0;
    // Discards what is not yet sent and releases the device.
    virtual void close() = 0;
    // Releases a failed device without another call to its driver than the close itself.
    virtual void release() = 0;
};

using DeviceFactory = std::function<std::unique_ptr<CommDevice>()>;

} // namespace comm
