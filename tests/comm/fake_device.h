#pragma once
// A fake serial device for what a pseudo-terminal cannot show: modem lines and when they
// changed, a device that refuses a setting or a line call, a writer that stalls, and bytes
// arriving exactly when the test says.
//
// The test holds a FakeLine and gives `factory()` to the port object, which creates one
// device per open on its I/O thread. The line records what the device was told and decides
// how it behaves; it is safe to use from the test's thread while the device works.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "comm_device.h"

namespace fakecomm {

class FakeDevice;

enum class ModemLine { Dtr, Rts };

// One level the port object set on a modem line, and when the device was told.
struct LineChange {
    ModemLine line;
    bool level;
    std::chrono::steady_clock::time_point at;
};

class FakeLine {
public:
    comm::DeviceFactory factory();

    // What the port object did.
    bool isOpen() const;
    QString openedPath() const;
    bool dtr() const;
    bool rts() const;
    comm::LineSettings settings() const; // as last applied
    QByteArray written() const;           // what the device has sent
    int purges() const;
    int opens() const; // times the port object opened a device
    // Every DTR and RTS level set, in order, whether or not it differed from the last one.
    std::vector<LineChange> lineChanges() const;
    void clearLineChanges();

    // How the device behaves.
    void setCts(bool on);
    void refuseOpen(int error);
    void refuseSettings(std::function<bool(const comm::LineSettings &)> refused, int error);
    void failLineCalls(int error); // DTR, RTS and CTS calls fail with this errno
    void stallWriter();            // takes bytes but sends none of them
    void releaseWriter();          // sends what it holds, and from now on everything at once
    // The open device receives these bytes: it tells the port object on its I/O thread, as a
    // real device does, and hands them out when read. Without an open device they are lost.
    void receive(const QByteArray &bytes);

private:
    friend class FakeDevice;
    mutable std::mutex mutex_;
    FakeDevice *device_ = nullptr; // the open device
    bool open_ = false;
    QString path_;
    bool dtr_ = false;
    bool rts_ = false;
    bool cts_ = true;
    comm::LineSettings settings_;
    QByteArray written_;
    QByteArray held_;
    int purges_ = 0;
    int opens_ = 0;
    std::vector<LineChange> lineChanges_;
    QByteArray incoming_; // received, not yet read
    int openError_ = 0;
    std::function<bool(const comm::LineSettings &)> refused_;
    int settingsError_ = 0;
    int lineError_ = 0;
    bool stalled_ = false;
};

} // namespace fakecomm
