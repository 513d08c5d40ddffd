/*
 * Runs a serial port for the user-interface thread by passing device work to a session object on a
 * thread of its own. Settings, modem lines and purges go through `onIoThread`, which blocks for an
 * errno result that `throwIfFailed` turns into an exception. Writes go into the shared output
 * queue instead. Received bytes and failures come back through a queued call to `deliverInput`,
 * which serves the attached components or raises the signals. The session exists from
 * `startSession` to `stopIoThread`, so code that may run while the port is closed tests `open_` or
 * `session_` first.
 */
#include "va_comm.h"

#include <QThread>
#include <cerrno>

#include "comm_error.h"
#include "comm_io_session.h"
#include "direct_receivers.h"
#include "input_buffer.h"
#include "open_refusal.h"
#include "output_queue.h"
#include "port_list.h"
#include "read_resume.h"
#include "va_comm_component.h"

using comm::LineSettings;
using comm::OpenStatus;

namespace {
constexpr auto kWriteWait = std::chrono::milliseconds(1000);
constexpr unsigned long kClosePauseMs = 300;

const char kPortIsOpen[] = "Can't perform this operation while port is open";

void throwIfFailed(const char *pattern, int error) {
    if (error != 0)
        throw CommError::withSystemError(pattern, error);
}
} // namespace

TVaComm::TVaComm(comm::DeviceFactory makeDevice, QObject *parent)
    : QObject(parent), makeDevice_(std::move(makeDevice)),
      input_(std::make_unique<comm::InputBuffer>(comm::kReadBufferSize)),
      direct_(std::make_unique<comm::DirectReceivers>()),
      output_(std::make_shared<comm::OutputQueue>(comm::kWriteBufferSize, kWriteWait)),
      readResume_(std::make_shared<comm::ReadResume>()) {}

TVaComm::~TVaComm() {
    Close();
    // Told only after Close has ended the I/O thread, so no batch can still reach a component from
    // there.
    for (TVaCommComponent *component : std::as_const(components_))
        component->portRemoved();
}

// Runs `call` on the I/O thread and waits for its result.
template <typename Call> auto TVaComm::onIoThread(Call call) {
    // The result type must be default-constructible. The lambda refers to locals here and in the
    // caller, so `session_->call` must not return before it has run.
    decltype(call()) result{};
    session_->call([&] { result = call(); });
    return result;
}

QString TVaComm::DevicePath() const { return comm::devicePathOf(portName_); }

void TVaComm::SetPortName(const QString &name) {
    if (open_)
        throw CommError(QString::fromLatin1(kPortIsOpen));
    portName_ = name;
}

void TVaComm::Open() {
    if (open_)
        throw CommError(QString::fromLatin1(kPortIsOpen));
    const QString path = DevicePath();
    const OpenStatus status = path.isEmpty() ? OpenStatus{OpenStatus::NotFound, ENOENT} : startSession(path);
    if (status.outcome != OpenStatus::Opened)
        throw openFailure(status, path);
    comm::CommIoSession *session = session_.get();
    // The queue and the resume hook keep a bare session pointer, so Close has to close both before
    // `stopIoThread` destroys the session.
    output_->open([session] { session->writesQueued(); });
    readResume_->open([session] { session->roomMade(); });
    open_ = true;
}

// Starts the I/O thread and opens the device there; stops the thread again on failure.
OpenStatus TVaComm::startSession(const QString &path) {
    ioThread_ = std::make_unique<QThread>();
    ioThread_->setObjectName(QStringLiteral("comm-io"));
    session_ = std::make_unique<comm::CommIoSession>(makeDevice_, *input_, *output_, *direct_,
                                                     [this] { postNotification(); });
    session_->moveToThread(ioThread_.get());
    ioThread_->start();
    const LineSettings settings = settings_;
    const OpenStatus status = onIoThread([&] { return session_->open(path, settings); });
    if (status.outcome != OpenStatus::Opened)
        stopIoThread();
    return status;
}

CommError TVaComm::openFailure(const OpenStatus &status, const QString &path) {
    const QByteArray where = path.toLocal8Bit();
    switch (status.outcome) {
    case OpenStatus::NotFound:
        return CommError(QString::asprintf("Specified device not found (%s).", where.constData()));
    case OpenStatus::Refused:
        return CommError(comm::openRefusalText(path, status.error));
    default:
        return CommError::withSystemError("Error writing dcb (%d), %s", status.error);
    }
}

void TVaComm::Close() {
    if (!open_)
        return;
    open_ = false;
    lost_ = false;
    output_->close();
    readResume_->close();
    session_->call([this] { session_->close(); });
    stopIoThread();
    // Emptied after the thread has ended, so no late batch can refill it.
    input_->discard();
    QThread::msleep(kClosePauseMs);
}

void TVaComm::stopIoThread() {
    // The session is deleted only after `wait`, when its thread can no longer be inside it, and
    // the QThread last, since destroying a running one aborts the program.
    ioThread_->quit();
    ioThread_->wait();
    session_.reset();
    ioThread_.reset();
}

void TVaComm::SetUserBaudrate(int rate) {
    LineSettings next = settings_;
    next.baudRate = rate;
    applyLineSettings(next);
}

void TVaComm::SetDatabits(comm::DataBits bits) {
    LineSettings next = settings_;
    next.dataBits = bits;
    applyLineSettings(next);
}

void TVaComm::SetStopbits(comm::StopBits bits) {
    LineSettings next = settings_;
    next.stopBits = bits;
    applyLineSettings(next);
}

void TVaComm::SetOutCtsFlow(bool on) {
    LineSettings next = settings_;
    next.outCtsFlow = on;
    applyLineSettings(next);
}

// Stores `next` only once the device has accepted it: with 9600 in force and 115200 refused, the
// throw leaves `settings_` at 9600. While closed, a value is stored unchecked.
void TVaComm::applyLineSettings(const LineSettings &next) {
    if (next == settings_)
        return;
    if (open_)
        throwIfFailed("Error writing dcb (%d), %s", onIoThread([&] { return session_->applySettings(next); }));
    settings_ = next;
}

void TVaComm::SetDTR(bool set) {
    if (open_)
        throwIfFailed("Error calling comm function (%d), %s", onIoThread([&] { return session_->setDtr(set); }));
}

void TVaComm::SetRTS(bool set) {
    if (open_)
        throwIfFailed("Error calling comm function (%d), %s", onIoThread([&] { return session_->setRts(set); }));
}

bool TVaComm::CtsOn() {
    if (!open_)
        return false;
    bool on = false;
    int error = 0;
    // The direct read spares the wait for the I/O thread; when it returns false, the line is read
    // there instead.
    if (!session_->readCtsDirect(on, error))
        error = onIoThread([&] { return session_->readCts(on); });
    // A device that has just gone away: its own report (OnError) follows, once.
    if (error == ENODEV)
        return false;
    throwIfFailed("Error reading modem state (%d), %s", error);
    return on;
}

bool TVaComm::WriteChar(char byte) {
    // `open_` is a plain flag of the user-interface thread, so writers do not test it: the queue
    // itself refuses data while closed.
    return output_->write(&byte, 1);
}

bool TVaComm::WriteText(const QByteArray &text) {
    return output_->write(text.constData(), text.size());
}

QByteArray TVaComm::ReadText() {
    bool resume = false;
    QByteArray text = input_->takeAll(resume);
    // Without this, a full buffer would leave the I/O thread paused even after its bytes were
    // taken.
    resumeReadingIf(resume);
    return text;
}

void TVaComm::PutBackReceived(const QByteArray &data) {
    if (open_ && !data.isEmpty() && input_->putBack(data))
        postNotification();
}

void TVaComm::Purge() {
    if (!open_)
        return;
    // The queue goes first; otherwise the I/O thread could refill the device from it after the
    // device's buffers were cleared.
    output_->clear();
    throwIfFailed("Error clearing buffers (%d), %s", onIoThread([this] { return session_->purge(true); }));
}

void TVaComm::PurgeInput() {
    if (open_)
        throwIfFailed("Error clearing buffers (%d), %s", onIoThread([this] { return session_->purge(false); }));
}

void TVaComm::ListPorts(QStringList &ports) {
    ports.clear();
    for (const comm::PortEntry &entry : comm::systemPortEntries())
        ports.append(entry.name);
}

void TVaComm::attach(TVaCommComponent *component) {
    components_.append(component);
    componentsChanged();
}

void TVaComm::detach(TVaCommComponent *component) {
    // The call below waits for the I/O thread to take over the new set, so that thread no longer
    // serves the component once detach returns.
    components_.removeOne(component);
    componentsChanged();
}

void TVaComm::componentsChanged() {
    bool direct = !components_.isEmpty();
    QList<TVaCommComponent *> active;
    for (TVaCommComponent *component : std::as_const(components_)) {
        // Inactive components count too: of three attached, one that needs the user-interface
        // thread makes `direct` false for all three.
        direct = direct && component->TakesDataOnAnyThread();
        if (component->Active())
            active.append(component);
    }
    if (!session_) {
        direct_->set(direct, active);
        return;
    }
    // On the I/O thread, between two batches: what waits for the user-interface thread goes
    // first, straight to the components, once they are served directly.
    session_->call([&] { session_->setDirectReceivers(direct, active); });
}

// I/O thread: at most one notification is outstanding (the input buffer sees to that). Calls
// between threads go by name and carry no data (see comm_io_session.h).
void TVaComm::postNotification() {
    QMetaObject::invokeMethod(this, "deliverInput", Qt::QueuedConnection);
}

void TVaComm::deliverInput() {
    const comm::InputBuffer::Notice notice = input_->acknowledge();
    // The count can be 0 when ReadText emptied the buffer before this call ran, or when only a
    // failure is reported.
    if (notice.waiting > 0) {
        if (components_.isEmpty())
            emit OnRxChar(this, int(notice.waiting));
        else
            handToComponents();
    }
    // Handled after the data: if 12 bytes arrive and the device then vanishes, the 12 bytes are
    // delivered first. `lost_` is set before anyone is told, so handlers already see DeviceLost.
    if (notice.failure != 0) {
        lost_ = true;
        // Attached components (a running transfer) end first, so that the report comes last.
        const QList<TVaCommComponent *> components = components_;
        // Walks a copy, since PortLost may detach components; one no longer listed is skipped
        // without its pointer being followed.
        for (TVaCommComponent *component : components)
            if (components_.contains(component))
                component->PortLost();
        emit OnError(this, CommError::withSystemError("Read error (%d), %s", notice.failure).text());
    }
}

void TVaComm::handToComponents() {
    // The bytes leave the buffer here even if no attached component is active; they are then
    // dropped.
    const QByteArray data = ReadText();
    // A component may detach itself or another one while it handles the data.
    const QList<TVaCommComponent *> components = components_;
    for (TVaCommComponent *component : components)
        if (components_.contains(component) && component->Active())
            component->ReceiveData(data.constData(), int(data.size()));
}

void TVaComm::resumeReadingIf(bool resume) {
    // Queued to the session's own thread, so the caller does not wait; after Close there is no
    // session to resume.
    if (resume && session_)
        QMetaObject::invokeMethod(session_.get(), "pumpReads", Qt::QueuedConnection);
}
