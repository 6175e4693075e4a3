#pragma once
// What the event buffers of one debugger's connection may hold together,
// over every instance's event add-on in the process. A buffer counts for the
// connection its callback instance is registered on, with its size limit or
// a floor for its fixed part, whichever is larger; buffers made from inside
// the process count for none. Held by a shared_ptr: the shares of the
// buffers keep it.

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

    explicit EventBufferBudget(uint64_t bytesPerConnection = kDefaultBytesPerConnection)
        : bytesPerConnection_(bytesPerConnection) {}
    EventBufferBudget(const EventBufferBudget&) = delete;
    EventBufferBudget& operator=(const EventBufferBudget&) = delete;

    uint64_t bytesPerConnection() const { return bytesPerConnection_; }
    // Takes sizeBytes for a buffer calling back callbackInstId into share,
    // when the buffers of the request's connection stay within the bound
    // with it; else false, left the largest size the connection may still
    // take (0 when less than the floor remains).
    // A request from inside the process takes nothing and succeeds.
    bool take(const OpalReceivedRequest& request, uint64_t callbackInstId, uint64_t sizeBytes, Share& share,
              uint64_t& left);

private:
    void give(uint64_t instId, uint64_t bytes);

    const uint64_t bytesPerConnection_;
    std::mutex mutex_;
    // Bytes taken per callback instance.
    std::map<uint64_t, uint64_t> taken_;
};

}  // namespace r0main
}  // namespace opal
