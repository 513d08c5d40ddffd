#include "serial_port_device.h"

#include "passing_port_error.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

namespace comm {

namespace {
QSerialPort::DataBits qtDataBits(DataBits bits) {
    switch (bits) {
    case DataBits::Five: return QSerialPort::Data5;
    case DataBits::Six: return QSerialPort::Data6;
    case DataBits::Seven: return QSerialPort::Data7;
    default: return QSerialPort::Data8;
    }
}
} // namespace

SerialPortDevice::~SerialPortDevice() {
    if (port_)
        release();
}

OpenStatus SerialPortDevice::open(const QString &path, CommDeviceListener &listener) {
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(path);
    port_->setReadBufferSize(kReadBufferSize);
    errno = 0;
    if (!port_->open(QIODevice::ReadWrite)) {
        const bool missing = port_->error() == QSerialPort::DeviceNotFoundError;
        const int error = lastError(EIO);
        port_.reset();
        return {missing ? OpenStatus::NotFound : OpenStatus::Refused, error};
    }
    listener_ = &listener;
    QObject::connect(port_.get(), &QSerialPort::readyRead, port_.get(),
                     [this] { listener_->deviceReadyRead(); });
    QObject::connect(port_.get(), &QSerialPort::bytesWritten, port_.get(),
                     [this] { listener_->deviceBytesWritten(); });
    QObject::connect(port_.get(), &QSerialPort::errorOccurred, port_.get(),
                     [this](QSerialPort::SerialPortError e) { handleError(e); });
    return {};
}

int SerialPortDevice::applySettings(const LineSettings &settings) {
    if (settings.dataBits == DataBits::Four)
        return EINVAL;
    errno = 0;
    const bool applied =
        port_->setBaudRate(settings.baudRate) && port_->setDataBits(qtDataBits(settings.dataBits)) &&
        port_->setParity(QSerialPort::NoParity) &&
        port_->setStopBits(settings.stopBits == StopBits::Two ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
        port_->setFlowControl(settings.outCtsFlow ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    return applied ? 0 : lastError(EINVAL);
}

int SerialPortDevice::setDtr(bool on) {
    errno = 0;
    return lineResult(port_->setDataTerminalReady(on));
}

int SerialPortDevice::setRts(bool on) {
    // With the RTS/CTS handshake on, QSerialPort refuses RTS outright (no driver call), and
    // the line is set on the descriptor instead. Where a driver keeps RTS for the handshake
    // itself (a UART with automatic RTS), the call succeeds without effect: the driver then
    // holds the board off by its own input level, and there is nothing to report.
    if (port_->flowControl() == QSerialPort::HardwareControl)
        return driveRts_(int(port_->handle()), on);
    errno = 0;
    return lineResult(port_->setRequestToSend(on));
}

int driveRtsByIoctl(int descriptor, bool on) {
    const int line = TIOCM_RTS;
    if (::ioctl(descriptor, on ? TIOCMBIS : TIOCMBIC, &line) == 0)
        return 0;
    const int error = errno;
    return error == ENOTTY || error == EINVAL ? 0 : error; // no modem lines (a pseudo-terminal)
}

int SerialPortDevice::readCts(bool &on) {
    errno = 0;
    const QSerialPort::PinoutSignals lines = port_->pinoutSignals();
    const bool done = port_->error() == QSerialPort::NoError;
    on = done ? bool(lines & QSerialPort::ClearToSendSignal) : true;
    return lineResult(done);
}

std::function<int(bool &on)> SerialPortDevice::anyThreadCtsReader() {
    // The line state is the kernel's: reading it touches nothing of the QSerialPort.
    return [fd = int(port_->handle())](bool &on) {
        int lines = 0;
        if (::ioctl(fd, TIOCMGET, &lines) == 0) {
            on = (lines & TIOCM_CTS) != 0;
            return 0;
        }
        const int error = errno;
        on = true; // no modem lines (a pseudo-terminal): CTS reads on
        if (error == ENOTTY || error == EINVAL)
            return 0;
        // A line that hung up (the device went away): told apart from a failing read, since
        // the port reports the loss itself.
        return hasHungUp(fd) ? ENODEV : error;
    };
}

std::function<qint64(const char *data, qint64 size)> SerialPortDevice::anyThreadWriter() {
    // The descriptor is non-blocking; the port object calls this only while QSerialPort has
    // nothing buffered, so the bytes keep their order.
    return [fd = int(port_->handle())](const char *data, qint64 size) -> qint64 {
        const ssize_t n = ::write(fd, data, size_t(size));
        return n > 0 ? qint64(n) : 0;
    };
}

CommDevice::InputCheck SerialPortDevice::takeArrivedInput() {
    // The count of bytes waiting, not poll: a terminal's poll also waits for the driver's
    // pending hand-over work, whose lock it then shares with the hand-over of what this side
    // has just written.
    int waiting = 0;
    if (::ioctl(int(port_->handle()), FIONREAD, &waiting) != 0)
        return InputCheck::Stop;
    if (waiting == 0)
        return InputCheck::Idle;
    // The driver has bytes: QSerialPort's own wait reads them into its buffer, as its read
    // notifier would have on the next turn of the event loop.
    if (port_->waitForReadyRead(0))
        return InputCheck::Taken;
    // A read that failed has been reported already; the wait's own time-out is no error of
    // the port's.
    if (port_->error() == QSerialPort::TimeoutError)
        port_->clearError();
    return InputCheck::Stop;
}

qint64 SerialPortDevice::read(char *data, qint64 maxSize) {
    return port_->read(data, maxSize);
}

void SerialPortDevice::write(const char *data, qint64 size) {
    port_->write(data, size);
}

qint64 SerialPortDevice::bytesToWrite() const {
    return port_->bytesToWrite();
}

int SerialPortDevice::purge(bool output) {
    errno = 0;
    return port_->clear(output ? QSerialPort::AllDirections : QSerialPort::Input) ? 0 : lastError(EIO);
}

void SerialPortDevice::close() {
    // Without the flush a close would wait for the driver to send what it still holds.
    port_->clear(QSerialPort::AllDirections);
    release();
}

void SerialPortDevice::release() {
    port_->disconnect();
    port_->close();
    port_.reset();
}

int SerialPortDevice::lastError(int fallback) {
    const int error = errno != 0 ? errno : fallback;
    port_->clearError();
    return error;
}

// A line call that the device does not support means the device has no such line.
int SerialPortDevice::lineResult(bool done) {
    if (done || port_->error() == QSerialPort::UnsupportedOperationError) {
        port_->clearError();
        return 0;
    }
    return lastError(EIO);
}

void SerialPortDevice::handleError(QSerialPort::SerialPortError error) {
    if (failed_ || (error != QSerialPort::ReadError && error != QSerialPort::ResourceError))
        return;
    const int cause = errno;
    if (isPassingPortError(error, cause, int(port_->handle()))) {
        port_->clearError();
        return;
    }
    failed_ = true;
    // errno here is whatever the last system call left (often EAGAIN or ENOTTY), not the
    // cause. A device that went away (a pulled adapter, a pseudo-terminal whose peer ended)
    // shows as a resource error or as a read failing with EIO: the user is told it is gone.
    const bool meaningful = cause != 0 && cause != EAGAIN && cause != ENOTTY && cause != EINTR && cause != EIO;
    listener_->deviceFailed(error == QSerialPort::ResourceError || !meaningful ? ENODEV : cause);
}

std::unique_ptr<CommDevice> makeSerialPortDevice() {
    return std::make_unique<SerialPortDevice>();
}

} // namespace comm
