// What the connections of one debug server keep together, counted in the
// memory their buffers take, against the bound over all of them. Past the
// bound the ledger dooms the connection that keeps the most for the longest,
// and drops its output; the server closes it after.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace rvx {

class OpalServerLedger {
public:
    using Clock = std::chrono::steady_clock;

    // A connection as the ledger sees it. Its own lock is never held while
    // it calls the ledger's enter, leave or enforce.
    class Member {
    public:
        virtual ~Member() = default;
        // Since when its unsent output has waited with its peer taking
        // nothing; Clock::time_point::max() while it has none.
        virtual Clock::time_point outputWaitingSince() const = 0;
        // Since when its input has waited for delivery with the program
        // taking none of it; Clock::time_point::max() while none waits.
        virtual Clock::time_point inputHeldSince() const = 0;
        virtual size_t keptBytes() const = 0;
        // Gives back what it can at once (its unsent output) and fails with
        // the reason, so that the server closes it.
        virtual void doom(const std::string& reason) = 0;
    };

    explicit OpalServerLedger(size_t limitBytes) : limit_(limitBytes) {}
    OpalServerLedger(const OpalServerLedger&) = delete;
    OpalServerLedger& operator=(const OpalServerLedger&) = delete;

    size_t limit() const { return limit_; }
    // Counts bytes more; true when the total is then past the limit.
    bool add(size_t bytes) { return total_.fetch_add(bytes) + bytes > limit_; }
    void remove(size_t bytes);
    bool over() const { return total_.load() > limit_; }
    size_t total() const { return total_.load(); }
    // Bytes given back since the last call.
    size_t takeReleased() { return released_.exchange(0); }

    void enter(Member& member);
    void leave(Member& member);
    // While the total, less what doomed members keep, is past the limit,
    // dooms the member whose bytes kept times the time its buffers have not
    // moved (output its peer has not taken, input the program has not
    // taken, whichever has waited longer) is the largest; among equals (none
    // waiting), the one that keeps the most. Held input counts as output
    // does. Any thread.
    void enforce();

private:
    const size_t limit_;
    std::atomic<size_t> total_{0};
    std::atomic<size_t> released_{0};
    std::mutex mutex_;
    std::vector<Member*> members_;  // those not doomed
    // Doomed and not closed yet: what they keep goes once they are closed.
    std::vector<Member*> doomed_;
};

}  // namespace rvx
