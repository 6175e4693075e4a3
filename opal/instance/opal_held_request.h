#pragma once
// A received request that its handler answers later, once an answer it
// asked for itself has come: a copy of the message and of its origin, kept
// while nobody waits.

#include <cstdint>
#include <memory>
#include <vector>

#include "opal/core/opal_wordjson.h"
#include "opal/msg/opal_received_request.h"
#include "opal/msg/opal_request_origin.h"

namespace opal {
namespace r0main {

class OpalHeldRequest {
public:
    explicit OpalHeldRequest(const OpalReceivedRequest& request)
        : message_(request.getMessage(), request.getMessage() + (request.getMessage()[0] & wordjson::kLow48)),
          origin_(request.origin() ? request.origin()->keep() : nullptr) {}

    // The request read again from the copy, with the kept origin.
    OpalReceivedRequest open() const { return OpalReceivedRequest(message_.data(), origin_.get()); }

private:
    std::vector<uint64_t> message_;
    std::shared_ptr<const OpalRequestOrigin> origin_;
};

}  // namespace r0main
}  // namespace opal
