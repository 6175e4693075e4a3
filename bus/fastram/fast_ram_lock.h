// The fast RAM's mutexes. They live inside the process-wide fast RAM and its
// slabs, which whichever copy of this code drops the last reference destroys,
// so they are kept in place rather than on one copy's heap. Each is taken
// only while the thread-safe flag that guards it is on.
#pragma once

#include <pthread.h>

namespace FastRAM {

class Mutex {
public:
    void init() { pthread_mutex_init(&mutex_, nullptr); }
    void destroy() { pthread_mutex_destroy(&mutex_); }
    void lock() { pthread_mutex_lock(&mutex_); }
    void unlock() { pthread_mutex_unlock(&mutex_); }

private:
    pthread_mutex_t mutex_;
};

// Holds `mutex` for its lifetime when `enabled`, and does nothing otherwise.
// unlock() and lock() let the holder step out of the lock around a call out.
class OptionalLock {
public:
    OptionalLock(Mutex& mutex, bool enabled) : mutex_(enabled ? &mutex : nullptr) { lock(); }
    ~OptionalLock() { unlock(); }
    OptionalLock(const OptionalLock&) = delete;
    OptionalLock& operator=(const OptionalLock&) = delete;

    void lock() {
        if (held_) return;
        if (mutex_) mutex_->lock();
        held_ = true;
    }
    void unlock() {
        if (!held_) return;
        if (mutex_) mutex_->unlock();
        held_ = false;
    }

private:
    Mutex* mutex_;
    bool held_ = false;
};

}  // namespace FastRAM
