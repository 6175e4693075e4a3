// Writes to a description that waits for its reader, which the program may
// neither set not to wait (its flags are its giver's) nor open again (a
// terminal's master side given waiting): each is made as it comes, with no
// question first, and a stop still ends one whose reader takes nothing.
// While such a write is under way once a stop has been asked for
// (glr::interrupted()), a watcher thread sends the writing thread a signal
// of the program's own (SIGRTMAX - 1), whose handler does nothing and
// restarts nothing: the write returns what it wrote, or fails with EINTR.
// Before a stop the watcher only looks at the flag, ten times a second.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <mutex>

namespace glr {

class StoppableWriter {
public:
    // Watched from now on; the watcher starts with the first writer.
    StoppableWriter();
    ~StoppableWriter();
    StoppableWriter(const StoppableWriter&) = delete;
    StoppableWriter& operator=(const StoppableWriter&) = delete;

    // write(2) of `size` bytes of `data` to `fd`, which a stop ends. One
    // thread at a time.
    ssize_t write(int fd, const char* data, size_t size);

    // The watcher's look, after a stop: wakes the thread whose write has
    // gone on since the last look.
    void wakeIfStalled();

private:
    // The thread in a write, or none; cleared under lock_.
    std::atomic<pthread_t> writing_{};
    std::atomic<unsigned> writes_{0};
    std::mutex lock_;
    // The write the watcher saw at its last look (under lock_).
    unsigned seen_ = 0;
};

}  // namespace glr
