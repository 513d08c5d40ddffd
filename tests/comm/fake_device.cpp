/*
 * Stands between two threads: the port object's I/O thread calls the device, the test's thread
 * calls the line, and both meet in the line's fields under its one mutex. The device keeps almost
 * nothing itself, so recorded writes, counts and levels outlive it and can be checked after a
 * close. Written bytes go to written_, or to held_ while the line is stalled; received bytes wait
 * in incoming_ until read. What must reach the listener is posted to the device as a queued call
 * and so runs on the device's own thread.
 */
#include "fake_device.h"

#include <QObject>
#include <algorithm>
#include <cstring>

namespace fakecomm {

class FakeDevice final : public QObject, public comm::CommDevice {
    Q_OBJECT
public:
    explicit FakeDevice(FakeLine &line) : line_(line) {}
    ~FakeDevice() override { release(); }

    comm::OpenStatus open(const QString &path, comm::CommDeviceListener &listener) override {
        std::lock_guard lock(line_.mutex_);
        // A refusal comes before registration, so opens() does not count it and the device never
        // becomes the line's.
        if (line_.openError_ != 0)
            return {comm::OpenStatus::Refused, line_.openError_};
        listener_ = &listener;
        line_.device_ = this;
        line_.open_ = true;
        line_.path_ = path;
        line_.held_.clear();
        line_.incoming_.clear();
        ++line_.opens_;
        return {};
    }
    int applySettings(const comm::LineSettings &settings) override {
        std::lock_guard lock(line_.mutex_);
        // The test's predicate runs with mutex_ held, so it must not call the FakeLine's own
        // methods: they would lock the same mutex again. A refusal leaves settings_ as last
        // applied.
        if (line_.refused_ && line_.refused_(settings))
            return line_.settingsError_;
        line_.settings_ = settings;
        return 0;
    }
    int setDtr(bool on) override { return setLine(ModemLine::Dtr, line_.dtr_, on); }
    int setRts(bool on) override { return setLine(ModemLine::Rts, line_.rts_, on); }
    int readCts(bool &on) override {
        std::lock_guard lock(line_.mutex_);
        on = line_.cts_;
        return line_.lineError_;
    }
    qint64 read(char *data, qint64 maxSize) override {
        std::lock_guard lock(line_.mutex_);
        // Hands out at most maxSize bytes and keeps the rest: with 10 waiting and a maxSize of 4,
        // 4 go now and 6 stay; with none waiting the result is 0.
        const qint64 n = std::min<qint64>(maxSize, line_.incoming_.size());
        std::memcpy(data, line_.incoming_.constData(), size_t(n));
        line_.incoming_.remove(0, n);
        return n;
    }
    void write(const char *data, qint64 size) override {
        std::lock_guard lock(line_.mutex_);
        (line_.stalled_ ? line_.held_ : line_.written_).append(data, size);
    }
    qint64 bytesToWrite() const override {
        std::lock_guard lock(line_.mutex_);
        return line_.held_.size();
    }
    int purge(bool output) override {
        std::lock_guard lock(line_.mutex_);
        // Held bytes go only when output is purged; received ones go either way, and written_ is
        // left as it is.
        if (output)
            line_.held_.clear();
        line_.incoming_.clear();
        ++line_.purges_;
        return 0;
    }
    void close() override { release(); }
    void release() override {
        std::lock_guard lock(line_.mutex_);
        // Runs from close() and again from the destructor; the check makes the second call do
        // nothing and keeps an old device from unregistering a newer one.
        if (line_.device_ == this) {
            line_.device_ = nullptr;
            line_.open_ = false;
            line_.held_.clear();
            line_.incoming_.clear();
        }
    }

    // Posted by the line from the test's thread; runs on the I/O thread, where the device
    // was made. A call still queued when the device goes is dropped with it.
    Q_INVOKABLE void sendHeld() {
        {
            // The lock ends before the listener is told, since a listener that calls write() or
            // bytesToWrite() in answer takes the same mutex.
            std::lock_guard lock(line_.mutex_);
            line_.written_ += line_.held_;
            line_.held_.clear();
        }
        listener_->deviceBytesWritten();
    }
    // Posted by the line when bytes arrive, like sendHeld.
    Q_INVOKABLE void announceIncoming() { listener_->deviceReadyRead(); }

private:
    int setLine(ModemLine which, bool &level, bool on) {
        std::lock_guard lock(line_.mutex_);
        // A failing call changes neither the level nor the history.
        if (line_.lineError_ == 0) {
            level = on;
            line_.lineChanges_.push_back({which, on, std::chrono::steady_clock::now()});
        }
        return line_.lineError_;
    }

    FakeLine &line_;
    comm::CommDeviceListener *listener_ = nullptr;
};

comm::DeviceFactory FakeLine::factory() {
    // Every device refers to this line, so the line must outlive the port object that holds the
    // factory.
    return [this] { return std::make_unique<FakeDevice>(*this); };
}

bool FakeLine::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

QString FakeLine::openedPath() const {
    std::lock_guard lock(mutex_);
    return path_;
}

bool FakeLine::dtr() const {
    std::lock_guard lock(mutex_);
    return dtr_;
}

bool FakeLine::rts() const {
    std::lock_guard lock(mutex_);
    return rts_;
}

comm::LineSettings FakeLine::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

// A deep copy: the device appends to the original on its own thread.
QByteArray FakeLine::written() const {
    std::lock_guard lock(mutex_);
    return QByteArray(written_.constData(), written_.size());
}

int FakeLine::purges() const {
    std::lock_guard lock(mutex_);
    return purges_;
}

int FakeLine::opens() const {
    std::lock_guard lock(mutex_);
    return opens_;
}

std::vector<LineChange> FakeLine::lineChanges() const {
    std::lock_guard lock(mutex_);
    return lineChanges_;
}

void FakeLine::clearLineChanges() {
    std::lock_guard lock(mutex_);
    lineChanges_.clear();
}

void FakeLine::setCts(bool on) {
    std::lock_guard lock(mutex_);
    cts_ = on;
}

void FakeLine::refuseOpen(int error) {
    std::lock_guard lock(mutex_);
    openError_ = error;
}

void FakeLine::refuseSettings(std::function<bool(const comm::LineSettings &)> refused, int error) {
    std::lock_guard lock(mutex_);
    refused_ = std::move(refused);
    settingsError_ = error;
}

void FakeLine::failLineCalls(int error) {
    std::lock_guard lock(mutex_);
    lineError_ = error;
}

void FakeLine::stallWriter() {
    std::lock_guard lock(mutex_);
    stalled_ = true;
}

void FakeLine::releaseWriter() {
    std::lock_guard lock(mutex_);
    stalled_ = false;
    // Posted with the mutex held: device_ cannot go meanwhile, because release() needs the same
    // mutex.
    if (device_)
        QMetaObject::invokeMethod(device_, "sendHeld", Qt::QueuedConnection);
}

void FakeLine::receive(const QByteArray &bytes) {
    std::lock_guard lock(mutex_);
    if (!device_)
        return;
    // Copied, not shared: the device takes them apart on its own thread.
    incoming_.append(bytes.constData(), bytes.size());
    QMetaObject::invokeMethod(device_, "announceIncoming", Qt::QueuedConnection);
}

} // namespace fakecomm

#include "fake_device.moc"
