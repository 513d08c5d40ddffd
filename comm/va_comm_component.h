#pragma once
// TVaCommComponent: the base of a user that attaches to a serial port object (the XModem
// engine), and IVaCommUser, the calls through which the port serves its users.
//
// Attaching (SetComm) registers the component with a port, at the end of the port's list;
// detaching removes it. While any component is attached, whether active or not, the port
// raises no OnRxChar: it takes each batch of received bytes itself and hands it, all in one
// ReceiveData call, to every active component in list order. Bytes are lost to inactive
// components. Detaching the last one brings OnRxChar back. When the port object is
// destroyed, its components are left with Comm() == nullptr.
//
// Threads: SetComm, SetActive, Purge and every delivery run on the user-interface thread.
// WriteBuf may be called from any thread (the XModem worker writes its blocks while the
// user-interface thread writes too); it writes to whichever port the component is attached
// to at that moment, and a port destroyed meanwhile just takes nothing.
//
// Room: a component that takes data on any thread tells the port how many bytes it has room
// for (ReceiveRoom, asked on the I/O thread). The port hands it no more than that and, while
// it has none, takes nothing more from the device: the device and its driver hold the rest,
// as for any slow reader. A component that answered 0 calls ReceiveRoomFreed, on any thread,
// once it has room again.

#include <QtGlobal>
#include <limits>
#include <memory>
#include <mutex>

class TVaComm;

namespace comm {
class OutputQueue;
class ReadResume;
}

class IVaCommUser {
public:
    // Line events. This port monitors received data only, so it raises none of them.
    virtual void CommEvent(unsigned EventMask) = 0;
    // A batch of received bytes, on the user-interface thread (or, for a component that
    // takes data on any thread, on the port's I/O thread).
    virtual void ReceiveData(const char *Data, int Count) = 0;
    // The port's device went away while open; nothing more will arrive or leave.
    virtual void PortLost() {}

protected:
    ~IVaCommUser() = default;
};

class TVaCommComponent : public IVaCommUser {
public:
    TVaCommComponent() = default;
    virtual ~TVaCommComponent(); // detaches
    TVaCommComponent(const TVaCommComponent &) = delete;
    TVaCommComponent &operator=(const TVaCommComponent &) = delete;

    TVaComm *Comm() const { return comm_; }
    // Detaches from the current port, then attaches to `port` (none for nullptr); setting
    // the same port again moves the component to the end of its list. Active() is kept.
    void SetComm(TVaComm *port);

    // A new component is active; data reach it only while it is.
    bool Active() const { return active_; }
    void SetActive(bool active);
    // True for a component whose ReceiveData may be called on the port's I/O thread (it
    // only locks what it fills); such components get their data without a trip through the
    // user-interface thread.
    virtual bool TakesDataOnAnyThread() const { return false; }
    // The port's I/O thread: bytes this component can take now (see Room above).
    virtual qsizetype ReceiveRoom() { return std::numeric_limits<qsizetype>::max(); }

    // Queues the block whole, as TVaComm::WriteText does. The number of bytes queued: Count,
    // or 0 when not attached or the port is closed. Throws when the port's queue stays full.
    int WriteBuf(const char *Data, int Count);

    // Discards what the attached port has received and not yet read; nothing when not
    // attached or closed. What is on its way out (the last answer of the transfer before, a
    // string the user just sent) still goes. Throws "Error clearing buffers (%d), %s".
    void Purge();
    // Any thread: drops what waits in the attached port's output queue, so that what is
    // written next goes out first (a cancel after the line stopped taking bytes).
    void DiscardOutput();
    // Any thread: room was made after ReceiveRoom answered 0; the port takes bytes again.
    void ReceiveRoomFreed();

    void CommEvent(unsigned) override {}

private:
    friend class TVaComm;
    void portRemoved();
    void setPort(TVaComm *port);
    std::shared_ptr<comm::OutputQueue> currentOutput();

    TVaComm *comm_ = nullptr;
    bool active_ = true;
    std::mutex outputMutex_; // guards what other threads use of the attached port
    std::shared_ptr<comm::OutputQueue> output_; // the attached port's queue, for any thread
    std::shared_ptr<comm::ReadResume> readResume_; // the attached port's, for any thread
};
