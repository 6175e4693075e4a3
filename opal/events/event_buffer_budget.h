#pragma once
// What the event buffers of the debuggers may hold, over every instance's
// event add-on in the process: the buffers of one connection together, and
// those of all connections together. A buffer counts for the connection its
// callback instance is registered on, with its size limit or a floor for its
// fixed part, whichever is larger; buffers made from inside the process
// count for none. Held by a shared_ptr: the shares of the buffers keep it.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "opal/msg/opal_received_request.h"

namespace opal {
namespace r0main {

class EventBufferBudget : public std::enable_shared_from_this<EventBufferBudget> {
public:
    static constexpr uint64_t kDefaultBytesPerConnection = uint64_t{64} << 20;
    static constexpr uint64_t kDefaultBytesOverAll = uint64_t{256} << 20;
    // What a buffer counts at least: its templates and records of its streams.
    static constexpr uint64_t kFloorBytes = 4096;

    // Bytes taken for one buffer until it is destroyed (or moved from).
    class Share {
    public:
        Share() = default;
        Share(Share&& other) noexcept;
        Share& operator=(Share&& other) noexcept;
        ~Share();

    private:
        friend class EventBufferBudget;
        std::shared_ptr<EventBufferBudget> budget_;
        uint64_t instId_ = 0;
        uint64_t bytes_ = 0;
    };

    // The process's budget, which every event add-on uses unless given one.
    static const std::shared_ptr<EventBufferBudget>& process();

    // Why a buffer was refused: the largest size still left (0 when less
    // than the floor remains) and the bound that leaves no more.
    struct Refusal {
        uint64_t left = 0;
        uint64_t bound = 0;
        bool overAll = false;
    };

    explicit EventBufferBudget(uint64_t bytesPerConnection = kDefaultBytesPerConnection,
                               uint64_t bytesOverAll = kDefaultBytesOverAll)
        : bytesPerConnection_(bytesPerConnection), bytesOverAll_(bytesOverAll) {}
    EventBufferBudget(const EventBufferBudget&) = delete;
    EventBufferBudget& operator=(const EventBufferBudget&) = delete;

    // Takes sizeBytes for a buffer calling back callbackInstId into share,
    // when the buffers of the request's connection, and those of all
    // connections, stay within their bounds with it; else false, and why.
    // A request from inside the process takes nothing and succeeds.
    bool take(const OpalReceivedRequest& request, uint64_t callbackInstId, uint64_t sizeBytes, Share& share,
              Refusal& refusal);

private:
    void give(uint64_t instId, uint64_t bytes);

    const uint64_t bytesPerConnection_;
    const uint64_t bytesOverAll_;
    std::mutex mutex_;
    // Bytes taken per callback instance, and by all of them.
    std::map<uint64_t, uint64_t> taken_;
    uint64_t takenOverAll_ = 0;
};

}  // namespace r0main
}  // namespace opal
