// The descriptor sets of the world's poll cycle: which descriptors are
// watched for reading, writing and exceptional data, waited on with poll
// (any descriptor number), and which of them turned out ready. A readiness
// is taken away before the receiver that it concerns is called.
#pragma once

#include <poll.h>

#include <cstdint>
#include <vector>

class ReadySet {
public:
    enum Kind : uint8_t { kRead = 1, kWrite = 2, kException = 4 };

    // Forgets every descriptor and readiness.
    void clear();
    // Watches `fd` for `kinds`; nothing when `fd` is negative or `kinds` 0.
    void watch(int fd, uint8_t kinds);
    // Waits at most `milliseconds` (negative: no limit). The poll result;
    // on -1, errno tells why and nothing is ready.
    int wait(int milliseconds);
    bool ready(int fd, Kind kind) const;
    // Whether `fd` was ready for `kind`; the readiness is gone afterwards.
    bool take(int fd, Kind kind);

private:
    struct Entry {
        uint8_t watched = 0;
        uint8_t ready = 0;
    };

    // The index of `fd`'s entry, or -1 when it is not watched.
    int32_t slot(int fd) const;

    // Parallel: one pollfd and one entry per watched descriptor, and for
    // every descriptor number seen so far its index there (-1: none), so
    // that a cycle allocates nothing once the numbers have been seen.
    std::vector<pollfd> fds_;
    std::vector<Entry> entries_;
    std::vector<int32_t> index_;
};
