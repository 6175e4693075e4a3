// What the connections of one debug server keep together, counted in the
// memory their buffers take, against the bound over all of them. Past the
// bound the ledger dooms the connection that keeps the most for the longest,
// and drops its output; the server closes it after. The messages a closed
// connection sent that still wait for delivery stay counted, as the departed
// share, until they are delivered or dropped: past the bound they are the
// first to go, before any open connection is doomed for them.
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
        // Bytes of a buffer that wait, and since when none of them moved;
        // Clock::time_point::max() while none wait.
        struct Waiting {
            size_t bytes = 0;
            Clock::time_point since = Clock::time_point::max();
        };
        // Its unsent output, which its peer has not taken since.
        virtual Waiting outputWaiting() const = 0;
        // Its input held for delivery, which the program has not taken since.
        virtual Waiting inputHeld() const = 0;
        // All it keeps: the two above and the message being received.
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
    // Bytes counted for a connection that closes move to the departed share
    // (the total stays), and leave it, and the total, as they are given back.
    void depart(size_t bytes) { departed_.fetch_add(bytes); }
    void removeDeparted(size_t bytes);
    size_t departed() const { return departed_.load(); }
    // How much of the departed share must be dropped for the total to be
    // within the limit: what the total passes it by, at most the share.
    size_t departedPastLimit() const;
    // Bytes given back since the last call.
    size_t takeReleased() { return released_.exchange(0); }

    void enter(Member& member);
    void leave(Member& member);
    // While the total, less the departed share and what doomed members
    // keep, is past the limit,
    // dooms the member that keeps the most for the longest: the largest sum,
    // over its output and its held input, of the bytes waiting times the
    // time they have not moved; among equals (none waiting), the one that
    // keeps the most. Any thread.
    void enforce();

private:
    const size_t limit_;
    std::atomic<size_t> total_{0};
    std::atomic<size_t> released_{0};
    std::atomic<size_t> departed_{0};
    std::mutex mutex_;
    std::vector<Member*> members_;  // those not doomed
    // Doomed and not closed yet: what they keep goes once they are closed.
    std::vector<Member*> doomed_;
};

}  // namespace rvx
