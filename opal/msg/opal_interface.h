#pragma once
// The message sink of the Opal interface: whatever takes complete WordJSON
// messages (the sending side of a connection, a function decoder, the set of
// pending requests).

#include <cstdint>

namespace opal {
namespace r0main {

class OpalInterface {
public:
    // message points at the header word of one message; its length follows
    // from that word.
    virtual void opalHandleMessage(const uint64_t* message) = 0;
    virtual ~OpalInterface() = default;
};

}  // namespace r0main
}  // namespace opal
