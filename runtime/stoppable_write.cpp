#include "runtime/stoppable_write.h"

#include "runtime/interruption.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace glr {

namespace {

// How often the watcher looks for a stop, and wakes a write held past one.
constexpr std::chrono::milliseconds kLookInterval{100};

int wakeSignal() {
    return SIGRTMAX - 1;
}

void doNothing(int) {}

// The writers watched, and the lock their list and their seen_ share.
struct Watched {
    std::mutex lock;
    std::vector<StoppableWriter*> writers;
};

Watched& watched() {
    static Watched* const kWatched = new Watched;  // for the process's life, as its watcher
    return *kWatched;
}

[[noreturn]] void watch() {
    for (;;) {
        std::this_thread::sleep_for(kLookInterval);
        if (!interrupted()) continue;
        std::lock_guard<std::mutex> held(watched().lock);
        for (StoppableWriter* writer : watched().writers) writer->wakeIfStalled();
    }
}

// The handler that restarts nothing, and the watcher, once per process.
void startWatching() {
    static std::once_flag started;
    std::call_once(started, [] {
        struct sigaction action {};
        action.sa_handler = doNothing;
        sigemptyset(&action.sa_mask);
        ::sigaction(wakeSignal(), &action, nullptr);
        std::thread(watch).detach();
    });
}

// A thread takes the signal once it has unblocked it; once per thread.
void takeWakeSignal() {
    thread_local const bool taken = [] {
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, wakeSignal());
        return ::pthread_sigmask(SIG_UNBLOCK, &wake, nullptr) == 0;
    }();
    (void)taken;
}

}  // namespace

StoppableWriter::StoppableWriter() {
    startWatching();
    std::lock_guard<std::mutex> held(watched().lock);
    watched().writers.push_back(this);
}

StoppableWriter::~StoppableWriter() {
    std::lock_guard<std::mutex> held(watched().lock);
    auto& writers = watched().writers;
    writers.erase(std::find(writers.begin(), writers.end(), this));
}

ssize_t StoppableWriter::write(int fd, const char* data, size_t size) {
    takeWakeSignal();
    writes_.fetch_add(1, std::memory_order_relaxed);
    writing_.store(::pthread_self());
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    {
        // Cleared under the lock the watcher wakes under: a thread it sees
        // writing is alive, and if the write has just ended, what the signal
        // meets is this lock's wait, which goes on after it.
        std::lock_guard<std::mutex> held(lock_);
        writing_.store(pthread_t{});
    }
    errno = error;
    return written;
}

void StoppableWriter::wakeIfStalled() {
    std::lock_guard<std::mutex> held(lock_);
    const unsigned write = writes_.load(std::memory_order_relaxed);
    // Under way at the last look too: a write held, not one that has just begun.
    if (writing_.load() != pthread_t{} && write == seen_) ::pthread_kill(writing_.load(), wakeSignal());
    seen_ = write;
}

}  // namespace glr
