/*
 * Ties a component to at most one port and keeps a shared copy of that port's output queue. The
 * mutex guards only this copy, so WriteBuf can run on another thread while SetComm or portRemoved
 * replaces it.
 */
#include "va_comm_component.h"

#include "output_queue.h"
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
    setOutput(comm_ ? comm_->output_ : nullptr);
}

int TVaCommComponent::WriteBuf(const char *Data, int Count) {
    std::shared_ptr<comm::OutputQueue> output;
    {
        std::lock_guard lock(outputMutex_);
        // Copied so that a write waiting for room holds no lock, and the queue outlives a change
        // of port.
        output = output_;
    }
    return output && output->write(Data, Count) ? Count : 0;
}

void TVaCommComponent::Purge() {
    if (comm_)
        comm_->Purge();
}

void TVaCommComponent::portRemoved() {
    comm_ = nullptr;
    setOutput(nullptr);
}

void TVaCommComponent::setOutput(std::shared_ptr<comm::OutputQueue> output) {
    std::lock_guard lock(outputMutex_);
    output_ = std::move(output);
}
