#pragma once
// Where the message being delivered on a thread came from: the router marks
// each message that arrived over a debug-server connection with that
// connection for the span of its delivery; in-process messages carry no mark.

#include <cstdint>

namespace opal {
namespace r0main {

class OpalMessageOrigin {
public:
    // Whether instId is registered on the connection the message came over.
    virtual bool holdsInstance(uint64_t instId) const = 0;

protected:
    ~OpalMessageOrigin() = default;
};

// The mark of the message being delivered on the calling thread, or null.
const OpalMessageOrigin* currentMessageOrigin();

// Marks the deliveries on this thread for its life (null: unmarked); the
// previous mark comes back when it ends, so nested deliveries keep theirs.
class ScopedMessageOrigin {
public:
    explicit ScopedMessageOrigin(const OpalMessageOrigin* origin);
    ~ScopedMessageOrigin();
    ScopedMessageOrigin(const ScopedMessageOrigin&) = delete;
    ScopedMessageOrigin& operator=(const ScopedMessageOrigin&) = delete;

private:
    const OpalMessageOrigin* previous_;
};

}  // namespace r0main
}  // namespace opal
