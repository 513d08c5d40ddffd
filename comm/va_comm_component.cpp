/*
 * Links a component to a port and gives calls open to any thread a way to that port's output that
 * bypasses the port object. SetActive and Purge go through the raw comm_; the others copy a shared
 * pointer under outputMutex_ and use it after unlocking. setPort changes both shared pointers
 * under one lock, so they belong to the same port.
 */
#include "va_comm_component.h"

#include "output_queue.h"
#include "read_resume.h"
#include "va_comm.h"

TVaCommComponent::~TVaCommComponent() {
    SetComm(nullptr);
}

void TVaCommComponent::SetComm(TVaComm *port) {
    if (comm_)
        comm_->detach(this);
    comm_ = port;
    if (comm_)
        comm_->attach(this);
    setPort(comm_);
}

int TVaCommComponent::WriteBuf(const char *Data, int Count) {
    // This copy keeps the queue alive through the write even if setPort drops output_ meanwhile.
    const std::shared_ptr<comm::OutputQueue> output = currentOutput();
    return output && output->write(Data, Count) ? Count : 0;
}

void TVaCommComponent::SetActive(bool active) {
    active_ = active;
    if (comm_)
        comm_->componentsChanged();
}

void TVaCommComponent::DiscardOutput() {
    if (const std::shared_ptr<comm::OutputQueue> output = currentOutput())
        output->clear();
}

void TVaCommComponent::ReceiveRoomFreed() {
    std::shared_ptr<comm::ReadResume> resume;
    {
        std::lock_guard lock(outputMutex_);
        resume = readResume_;
    }
    if (resume)
        resume->request();
}

void TVaCommComponent::Purge() {
    if (comm_)
        comm_->PurgeInput();
}

// Forgets the port without calling detach on it, unlike SetComm(nullptr).
void TVaCommComponent::portRemoved() {
    comm_ = nullptr;
    setPort(nullptr);
}

std::shared_ptr<comm::OutputQueue> TVaCommComponent::currentOutput() {
    std::lock_guard lock(outputMutex_);
    return output_;
}

void TVaCommComponent::setPort(TVaComm *port) {
    std::lock_guard lock(outputMutex_);
    output_ = port ? port->output_ : nullptr;
    readResume_ = port ? port->readResume_ : nullptr;
}
