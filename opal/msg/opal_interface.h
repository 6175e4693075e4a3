#pragma once
// The message sink of the Opal interface: whatever takes complete WordJSON
// messages (the sending side of a connection, a function decoder, the set of
// pending requests).

#include <cstdint>

#include "opal/msg/opal_request_origin.h"

namespace opal {
namespace r0main {

class OpalInterface {
public:
    // message points at the header word of one message; its length follows
    // from that word.
    virtual void opalHandleMessage(const uint64_t* message) = 0;
    // A message delivered to a channel, with the connection it came over
    // (null: from inside the process), which lives for the call. A decoder
    // that reads requests passes the origin on with each request; a sink that
    // reads none takes the message alone.
    virtual void opalHandleDelivery(const uint64_t* message, const OpalRequestOrigin* origin) {
        static_cast<void>(origin);
        opalHandleMessage(message);
    }
    virtual ~OpalInterface() = default;
};

}  // namespace r0main
}  // namespace opal
