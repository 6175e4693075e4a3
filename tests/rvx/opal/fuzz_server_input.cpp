// The debug server's input path without sockets: the first byte chooses the
// size of the pieces the rest arrives in; the pieces go through the framing,
// the router's checks on what a peer sends and the routing into a router
// with instances 0 and 1 and one test instance, delivered after each piece.
// The peer answers every request it is sent, as a client would, and leaves
// at the end. Any crash, hang, sanitizer report or allocation beyond the
// limit is a fault; a refused stream simply ends the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_writer.h"
#include "rvx/opal/rvx_opal_global_events.h"
#include "rvx/opal/rvx_opal_router.h"
#include "rvx/opal/rvx_opal_server_framing.h"
#include "rvx/opal/rvx_opal_sim_time.h"
#include "tests/rvx/opal/router_test_support.h"

namespace {

namespace wordjson = opal::r0main::wordjson;

// Answers each request with a Null result through the router, as it came.
class AnsweringPeer : public rvx::OpalPeer {
public:
    explicit AnsweringPeer(rvx::OpalRouter& router) : router_(router) {}

    void send(const uint64_t* message) override {
        if (wordjson::topByte(message[0]) != 0xE0) return;
        const uint64_t response[] = {0xE220000000000005ULL, message[1], message[1] >> 32, 0, wordjson::kNull};
        router_.receiveFromPeer(channelId, response);
    }
    void hold(size_t) override {}
    void release(size_t) override {}

    uint64_t channelId = 0;

private:
    rvx::OpalRouter& router_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = data[0] + size_t{1};
    rvx::OpalRouter router;
    rvx::OpalSimulationTime time(router);
    rvx::OpalGlobalEvents events(router, &time);
    rvx_opal_test::TestInstance local(router, "component.local");
    local.offer("f", [&](opal::r0main::OpalReceivedRequest& request) {
        local.answer(request, rvx_opal_test::TestInstance::argN(request));
    });
    auto peer = std::make_shared<AnsweringPeer>(router);
    peer->channelId = router.attachPeer(peer);
    rvx::OpalMessageFramer framer;
    const auto deliver = [&](const uint64_t* message) { router.receiveFromPeer(peer->channelId, message); };
    for (size_t at = 1; at < size; at += piece) {
        if (!framer.feed(data + at, std::min(piece, size - at), deliver).empty()) break;
        router.processPendingMessages(false);
    }
    router.detachPeer(peer->channelId);
    router.processPendingMessages(false);
    return 0;
}
