#pragma once
// Where a received request came from: the connection that delivers a
// message from another process (a debug-server peer) marks it for the time
// of the delivery; in-process messages carry no mark.

#include <cstdint>

namespace opal {
namespace r0main {

class OpalRequestOrigin {
public:
    // Whether instId is an instance registered on the same connection.
    virtual bool holdsInstance(uint64_t instId) const = 0;

protected:
    ~OpalRequestOrigin() = default;
};

// Marks the messages delivered on this thread while it lives (nested
// deliveries restore the outer mark); null marks them in-process.
class OpalDeliveryOriginScope {
public:
    explicit OpalDeliveryOriginScope(const OpalRequestOrigin* origin);
    ~OpalDeliveryOriginScope();
    OpalDeliveryOriginScope(const OpalDeliveryOriginScope&) = delete;
    OpalDeliveryOriginScope& operator=(const OpalDeliveryOriginScope&) = delete;

    // The mark of the delivery running on this thread, or null.
    static const OpalRequestOrigin* current() { return current_; }

private:
    // Read by every received request: inline, without a call.
    static inline thread_local const OpalRequestOrigin* current_ = nullptr;
    const OpalRequestOrigin* outer_;
};

}  // namespace r0main
}  // namespace opal
