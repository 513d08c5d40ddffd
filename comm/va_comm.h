#pragma once
// TVaComm, the serial port object, and how it works.
//
// Threads
//   The user-interface thread is the thread that created the object. Every operation is
//   called there, except the writes; every event happens there, and every delivery of
//   received data to attached components (va_comm_component.h) but to those that take data
//   on any thread.
//   The I/O thread is started by Open and ended by Close. It alone drives the device (a
//   QSerialPort): it reads into the input buffer and hands the output queue to the device;
//   only a write into a drained device goes straight to its driver from the writer's thread.
//   Open, Close, the line settings while open, SetDTR, SetRTS, CtsOn and Purge wait on the
//   user-interface thread until the I/O thread has done them, which takes microseconds.
//   Writes (WriteChar, WriteText, TVaCommComponent::WriteBuf) may come from any thread at
//   once: each block is queued whole, and blocks of different threads never mix.
//
// Input
//   The I/O thread reads each arriving batch into an input buffer of 65536 bytes and posts
//   one notification to the user-interface thread; more bytes before that has run join the
//   same notification, so a fast line gives few large batches. There, with no component
//   attached, OnRxChar is raised with the number of waiting bytes, and the handler takes them
//   with ReadText. With components attached the port takes the bytes itself and hands them,
//   all in one call, to every active component in the order of attaching; OnRxChar is then
//   not raised. Components that take data on any thread (the XModem engine) are served on
//   the I/O thread itself, batch by batch, without the trip to the user-interface thread,
//   each batch no larger than they have room for. While the buffer (or a component's room)
//   is full the I/O thread stops reading, so the device's buffer, the kernel and, with CTS
//   flow control, the line hold the rest until the program has taken the bytes.
//
// Output
//   Writes go into an output queue of 232144 bytes and return before the bytes have left. A
//   writer waits for room while the line takes bytes; once 1000 ms pass with none taken it
//   fails with "Output buffer is full. Please check comm status."; a closed port takes
//   nothing and reports nothing. The I/O thread
//   hands the device at most 64 KiB at a time and refills it as the device reports bytes
//   written. A block that finds the queue empty and the device drained goes to the driver
//   at once, from the writer's thread (an XModem answer does not wait for the I/O thread).
//
// Failure
//   Every failing operation raises CommError with the text the user sees. When reading
//   fails or the device goes away while open (a pseudo-terminal's peer closes, a USB adapter
//   is pulled), the I/O thread releases the device at once and OnError is raised once on
//   the user-interface thread with "Read error (%d), %s". The object still counts as open,
//   takes no more output and receives nothing until Close; after it, Open works again.
//
// Identity
//   The port is named by its device: "ttyUSB0" opens /dev/ttyUSB0, a name beginning with
//   "/" is the path itself (a pseudo-terminal, a stable name in /dev/serial/by-id). An empty
//   name stands for no port.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>

#include "comm_device.h"
#include "comm_error.h"
#include "port_settings.h"

class QThread;
class TVaCommComponent;

namespace comm {
class CommIoSession;
class DirectReceivers;
class InputBuffer;
class OutputQueue;
class ReadResume;
std::unique_ptr<CommDevice> makeSerialPortDevice();
} // namespace comm

class TVaComm : public QObject {
    Q_OBJECT
public:
    explicit TVaComm(comm::DeviceFactory makeDevice = comm::makeSerialPortDevice, QObject *parent = nullptr);
    ~TVaComm() override; // closes the port; attached components are left with no port

    // Opens the device with every line setting applied, DTR cleared and RTS set. Throws
    // "Can't perform this operation while port is open", "Specified device not found (%s).",
    // "Can't open specified device %s (Error %d, %s)" with what stands in the way when it is
    // known (open_refusal.h) or "Error writing dcb (%d), %s"; after a failure the device is
    // closed again.
    void Open();
    // Stops reception and output, discards queued output, releases the device and pauses
    // 300 ms. Nothing when closed.
    void Close();
    bool Active() const { return open_; }
    // True from the moment OnError reported that the device went away until Close: the port
    // still counts as open but nothing goes in or out. Waits that need the board end on it.
    bool DeviceLost() const { return lost_; }

    QString PortName() const { return portName_; }
    QString DevicePath() const; // the path Open uses, "" for no port
    void SetPortName(const QString &name); // throws while open

    // Line settings: stored, and applied at once while open (only when changed). A value the
    // device refuses throws "Error writing dcb (%d), %s" and leaves the previous one in force.
    int UserBaudrate() const { return settings_.baudRate; }
    void SetUserBaudrate(int rate);
    comm::DataBits Databits() const { return settings_.dataBits; }
    void SetDatabits(comm::DataBits bits);
    comm::StopBits Stopbits() const { return settings_.stopBits; }
    void SetStopbits(comm::StopBits bits);
    bool OutCtsFlow() const { return settings_.outCtsFlow; } // FlowControl.OutCtsFlow
    void SetOutCtsFlow(bool on);

    // Modem lines; nothing when closed. Throw "Error calling comm function (%d), %s" and
    // "Error reading modem state (%d), %s". CtsOn is false while closed and once the device
    // has gone away.
    void SetDTR(bool set);
    void SetRTS(bool set);
    bool CtsOn();

    // Any thread. True when queued; false while closed.
    bool WriteChar(char byte);
    bool WriteText(const QByteArray &text);

    // Every byte waiting now, in one text; empty when none waits or the port is closed.
    QByteArray ReadText();
    // User-interface thread: bytes a component took but leaves unread (what a transfer's peer
    // sent behind the protocol's end) are received again, ahead of what waits. Nothing when
    // closed.
    void PutBackReceived(const QByteArray &data);

    // Empties the output queue, then the device's input and output buffers and the input
    // buffer. Nothing when closed. Throws "Error clearing buffers (%d), %s".
    void Purge();
    // Only what was received and not yet read: what is on its way out still goes.
    void PurgeInput();

    // The names of the system's serial ports (stable names for USB adapters), then the
    // entries of NERVATERM_PORTS, each port once (port_list.h).
    static void ListPorts(QStringList &ports);

signals:
    void OnRxChar(TVaComm *Sender, int Count);
    void OnError(TVaComm *Sender, const QString &Text);

private:
    friend class TVaCommComponent;
    void attach(TVaCommComponent *component);
    void detach(TVaCommComponent *component);
    // The attached set or an active flag changed: tells the I/O thread whom it may serve.
    void componentsChanged();

    template <typename Call> auto onIoThread(Call call);
    comm::OpenStatus startSession(const QString &path);
    static CommError openFailure(const comm::OpenStatus &status, const QString &path);
    void applyLineSettings(const comm::LineSettings &next);
    void postNotification();
    Q_INVOKABLE void deliverInput();
    void handToComponents();
    void resumeReadingIf(bool resume);
    void stopIoThread();

    const comm::DeviceFactory makeDevice_;
    const std::unique_ptr<comm::InputBuffer> input_;
    const std::unique_ptr<comm::DirectReceivers> direct_;
    const std::shared_ptr<comm::OutputQueue> output_; // shared with attached writers
    const std::shared_ptr<comm::ReadResume> readResume_; // shared with attached components
    std::unique_ptr<QThread> ioThread_;
    std::unique_ptr<comm::CommIoSession> session_;
    QString portName_;
    comm::LineSettings settings_;
    bool open_ = false;
    bool lost_ = false;
    QList<TVaCommComponent *> components_;
};
