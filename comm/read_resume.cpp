/*
 * Runs a stored callback under a mutex, so close returns only once a request already running has
 * finished.
 */
#include "read_resume.h"

namespace comm {

void ReadResume::open(std::function<void()> resume) {
    std::lock_guard lock(mutex_);
    resume_ = std::move(resume);
}

void ReadResume::close() {
    std::lock_guard lock(mutex_);
    resume_ = nullptr;
}

void ReadResume::request() {
    std::lock_guard lock(mutex_);
    if (resume_)
        resume_();
}

} // namespace comm
