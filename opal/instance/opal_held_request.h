#pragma once
// A received request that its handler answers later, once an answer it
// asked for itself has come: a copy of the message and of its origin, kept
// while nobody waits. The copy counts in the budget of the connection the
// request came over until the last holder lets it go.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/msg/opal_connection_budget.h"
#include "opal/msg/opal_received_request.h"
#include "opal/msg/opal_request_origin.h"

namespace opal {
namespace r0main {

class OpalHeldRequest {
public:
    // Past the connection's budget throws E_unsupported_argument_value
    // naming the bound; nothing is kept.
    explicit OpalHeldRequest(const OpalReceivedRequest& request)
        : copy_(std::make_shared<Copy>()), origin_(request.origin() ? request.origin()->keep() : nullptr) {
        const uint64_t* message = request.getMessage();
        const uint64_t words = message[0] & wordjson::kLow48;
        OpalConnectionBudget::Refusal refusal;
        if (!takeForOrigin(request.origin(), words * sizeof(uint64_t), copy_->share, refusal))
            throw OpalErrorExceptionString(E_unsupported_argument_value,
                                           "the request, kept until its answer, would take " +
                                               std::to_string(words * sizeof(uint64_t)) +
                                               " bytes: " + budgetBoundText(refusal),
                                           std::string());
        copy_->words.assign(message, message + words);
    }

    // The request read again from the copy, with the kept origin.
    OpalReceivedRequest open() const { return OpalReceivedRequest(copy_->words.data(), origin_.get()); }
    // The kept origin: null for the program's own request.
    const OpalRequestOrigin* origin() const { return origin_.get(); }

private:
    struct Copy {
        std::vector<uint64_t> words;
        OpalConnectionBudget::Share share;
    };
    std::shared_ptr<Copy> copy_;
    std::shared_ptr<const OpalRequestOrigin> origin_;
};

}  // namespace r0main
}  // namespace opal
