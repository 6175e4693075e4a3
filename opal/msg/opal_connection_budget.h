#pragma once
// What the connections of debuggers may make the instances of the process
// keep on their behalf (event buffers with their records, event streams,
// proxy functions, breakpoints, listed images, pulls): bytes per connection and over all connections, and
// streams per connection on one instance. One per process: the router that serves the connections holds it,
// and each request from a connection carries it to the instance that serves it, whichever library that
// instance lives in. Held by a shared_ptr: the shares keep it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "opal/msg/opal_line_rate.h"

namespace opal {
namespace r0main {

class OpalRequestOrigin;

class OpalConnectionBudget : public std::enable_shared_from_this<OpalConnectionBudget> {
public:
    struct Bounds {
        uint64_t bytesPerConnection = uint64_t{64} << 20;
        uint64_t bytesOverAll = uint64_t{256} << 20;
        uint64_t streamsPerInstance = 1024;
    };

    // Why a take or a growth was refused: the bound that binds and the bytes
    // it still leaves.
    struct Refusal {
        enum class Bound { Connection, OverAll, Streams };
        Bound bound = Bound::Connection;
        uint64_t limit = 0;
        uint64_t left = 0;
    };

    // What one thing holds of the budget until it is destroyed (or moved
    // from): bytes, and one stream on an instance when it is a stream. An
    // empty share (of a request from inside the process) holds nothing and
    // takes any size.
    class Share {
    public:
        Share() = default;
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        ~Share();

        // Sets the bytes to the most in [least, most] that the bounds allow;
        // false, and why, when not even least fits, and nothing changes.
        // Shrinking always succeeds.
        bool resize(uint64_t least, uint64_t most, Refusal* why = nullptr);
        bool resize(uint64_t bytes, Refusal* why = nullptr) { return resize(bytes, bytes, why); }
        uint64_t bytes() const { return bytes_; }
        bool counted() const { return budget_ != nullptr; }

    private:
        friend class OpalConnectionBudget;
        std::shared_ptr<OpalConnectionBudget> budget_;
        uint64_t connection_ = 0;
        uint64_t instId_ = 0;
        bool stream_ = false;
        uint64_t bytes_ = 0;
    };

    // What a stream counts in its debugger's budget besides the names and
    // options it is given: the stream, its slot, its routing and its event.
    static constexpr uint64_t kStreamBytes = 2048;

    explicit OpalConnectionBudget(Bounds bounds) : bounds_(bounds) {}
    OpalConnectionBudget() : OpalConnectionBudget(Bounds{}) {}
    OpalConnectionBudget(const OpalConnectionBudget&) = delete;
    OpalConnectionBudget& operator=(const OpalConnectionBudget&) = delete;

    // Takes bytes for the connection into share (which gives back what it
    // held); false, and why, past a bound.
    bool take(uint64_t connection, uint64_t bytes, Share& share, Refusal& refusal);
    // The same for one stream on instId, also bound by the streams the
    // connection holds there.
    bool takeStream(uint64_t connection, uint64_t instId, uint64_t bytes, Share& share, Refusal& refusal);

    const Bounds& bounds() const { return bounds_; }
    // What the connection holds: bytes, and streams on instId.
    uint64_t bytesOf(uint64_t connection) const;
    uint64_t streamsOf(uint64_t connection, uint64_t instId) const;
    // Numbers the connections it serves apart from those of another
    // budget's router (as where tests make several), as writers of rated
    // lines.
    uint64_t connectionSpace() const { return space_.id(); }

private:
    // The bytes the connection may still take (lock held), and the bound
    // that binds.
    uint64_t bytesLeft(uint64_t connection, Refusal& refusal) const;
    void add(Share& share, uint64_t bytes);
    void give(Share& share, uint64_t bytes);
    void giveStream(const Share& share);

    const Bounds bounds_;
    mutable std::mutex mutex_;
    std::map<uint64_t, uint64_t> bytes_;
    uint64_t bytesOverAll_ = 0;
    std::map<std::pair<uint64_t, uint64_t>, uint64_t> streams_;
    const OpalLineSource space_;
};

// Takes bytes for the connection a request came over into share; a request
// from inside the process (no origin, or the program's work on something it
// counted when it filed it) takes nothing and succeeds.
bool takeForOrigin(const OpalRequestOrigin* origin, uint64_t bytes, OpalConnectionBudget::Share& share,
                   OpalConnectionBudget::Refusal& refusal);
// The same for a stream on instId.
bool takeStreamForOrigin(const OpalRequestOrigin* origin, uint64_t instId, uint64_t bytes,
                         OpalConnectionBudget::Share& share, OpalConnectionBudget::Refusal& refusal);

// The bound a refusal names, as "a connection keeps at most N bytes".
std::string budgetBoundText(const OpalConnectionBudget::Refusal& refusal);
// Why a stream was refused: the bound on streams or on bytes.
std::string streamRefusalText(const OpalConnectionBudget::Refusal& refusal);

}  // namespace r0main
}  // namespace opal
