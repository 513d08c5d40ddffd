/*
 * Drives one serial line through a QSerialPort that exists only from a successful open until
 * release. The port's signals go to the listener given to open, while setup and line calls answer
 * 0 or an errno value. Those calls set errno to 0 first, because a successful system call leaves
 * an old value standing, and lastError would then report it. Apart from open and the destructor,
 * the methods use the port unchecked, so the device must be open.
 */
#include "serial_port_device.h"

#include <cerrno>
#include <sys/ioctl.h>

namespace comm {

namespace {
// Four never gets here, since applySettings refuses it first: QSerialPort has no such size.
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
        // Read before lastError, which clears the port's error.
        const bool missing = port_->error() == QSerialPort::DeviceNotFoundError;
        const int error = lastError(EIO);
        port_.reset();
        return {missing ? OpenStatus::NotFound : OpenStatus::Refused, error};
    }
    // The signals are connected only after the open succeeded, so a failed open is told by the
    // returned status alone and never reaches the listener.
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
    // The chain stops at the first setting refused, so errno still belongs to that one; the
    // settings before it stay applied.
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
    errno = 0;
    return lineResult(port_->setRequestToSend(on));
}

int SerialPortDevice::readCts(bool &on) {
    errno = 0;
    const QSerialPort::PinoutSignals lines = port_->pinoutSignals();
    // pinoutSignals returns no success flag, so the port's error decides. CTS reads on when the
    // lines cannot be read, so a device without them does not hold up a sender.
    const bool done = port_->error() == QSerialPort::NoError;
    on = done ? bool(lines & QSerialPort::ClearToSendSignal) : true;
    return lineResult(done);
}

// The function returned keeps the bare descriptor, so it is of use only while this port stays
// open.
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
        return error == ENOTTY || error == EINVAL ? 0 : error;
    };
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

int SerialPortDevice::purge() {
    errno = 0;
    return port_->clear(QSerialPort::AllDirections) ? 0 : lastError(EIO);
}

void SerialPortDevice::close() {
    // Without the flush a close would wait for the driver to send what it still holds.
    port_->clear(QSerialPort::AllDirections);
    release();
}

void SerialPortDevice::release() {
    // Disconnected first, so nothing that closing emits can reach the listener.
    port_->disconnect();
    port_->close();
    port_.reset();
}

int SerialPortDevice::lastError(int fallback) {
    // errno is saved before clearError can change it.
    const int error = errno != 0 ? errno : fallback;
    port_->clearError();
    return error;
}

// A line call that the device does not support means the device has no such line.
int SerialPortDevice::lineResult(bool done) {
    // The error is cleared after success too, since readCts takes an error left on the port for
    // its own.
    if (done || port_->error() == QSerialPort::UnsupportedOperationError) {
        port_->clearError();
        return 0;
    }
    return lastError(EIO);
}

void SerialPortDevice::handleError(QSerialPort::SerialPortError error) {
    // Failed line and settings calls report through their own results, so only read and resource
    // errors count as a lost device, and only the first is passed on.
    if (failed_ || (error != QSerialPort::ReadError && error != QSerialPort::ResourceError))
        return;
    failed_ = true;
    listener_->deviceFailed(errno != 0 ? errno : EIO);
}

std::unique_ptr<CommDevice> makeSerialPortDevice() {
    return std::make_unique<SerialPortDevice>();
}

} // namespace comm
