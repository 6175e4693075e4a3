#pragma once
// Instances on a router whose test functions are lambdas, calls that read a
// NumberU64 result, and readers of the messages the router hands out.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "opal/core/opal_key.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/msg/opal_received_request.h"
#include "rvx/opal/rvx_opal_router.h"
#include "tests/opal/instance/opal_test_fakes.h"

namespace rvx_opal_test {

using opal::r0main::OpalInstance;
using opal::r0main::OpalOutgoingRequest;
using opal::r0main::OpalReceivedRequest;
using opal_instance_test::Words;

constexpr opal::r0main::OpalPreEncodedKey kArgN("n");

constexpr const char* kTestFunctionInfo =
    R"({"description":"A test function.","args":{"n":{"description":"A number.","type":"NumberU64","optional":true}},)"
    R"("errors":[],"retval":{"description":"A number.","type":"Value"}})";

// A registered instance (throwing on errors) offering test functions.
class TestInstance : public OpalInstance {
public:
    using Handler = std::function<void(OpalReceivedRequest&)>;

    TestInstance(rvx::OpalRouter& router, const std::string& name, uint64_t flags = FLAG_THROW_ON_ERROR)
        : OpalInstance(&router, name, flags) {}

    void offer(const std::string& function, Handler handler) {
        handlers_[function] = std::move(handler);
        functionDecoder.registerFunction(this, function, &TestInstance::dispatch, kTestFunctionInfo,
                                         "TestInstance");
    }

    // The handler's success response with a NumberU64 result.
    void answer(OpalReceivedRequest& request, uint64_t result) {
        request.beginResponse().writeU64(result);
        request.finishResponse(*sendInterface);
    }
    static uint64_t argN(OpalReceivedRequest& request) {
        uint64_t n = 0;
        request.getArgU64(kArgN, n);
        return n;
    }

    // function(n) of the target through throwingCaller; its NumberU64 result.
    uint64_t call(uint64_t target, const std::string& function, uint64_t n = 0) {
        OpalOutgoingRequest request;
        request.beginRequest(function, target);
        request.getParams().addU64(kArgN, n);
        throwingCaller.sendRequest(request);
        uint64_t result = 0;
        request.result.readU64(result);
        return result;
    }
    // The same as a notification.
    void notify(uint64_t target, const std::string& function, uint64_t n = 0) {
        OpalOutgoingRequest request;
        request.beginRequest(function, target);
        request.getParams().addU64(kArgN, n);
        request.expectsResponse = false;
        throwingCaller.sendRequest(request);
    }

private:
    void dispatch(OpalReceivedRequest& request) { handlers_.at(request.getMethodName())(request); }

    std::map<std::string, Handler> handlers_;
};

// An error response's code (word 3) and message.
struct ErrorAnswer {
    int64_t code;
    std::string message;
    bool operator==(const ErrorAnswer& other) const { return code == other.code && message == other.message; }
};

inline ErrorAnswer readErrorAnswer(const Words& response) {
    opal::r0main::OpalWordJsonReader reader(response.data() + 4, response.data() + response.size());
    ErrorAnswer answer{static_cast<int64_t>(response.at(3)), std::string()};
    reader.readString(answer.message);
    return answer;
}

// A channel that is no instance: it keeps what reaches it. bind gives it an
// instId without the registry.
struct CapturingChannel {
    CapturingChannel(rvx::OpalRouter& router, uint64_t instId) : router(router) {
        channelId = router.registerChannel(&sink);
        router.bindRoute(channelId, instId);
    }
    rvx::OpalRouter& router;
    opal_instance_test::CapturingInterface sink;
    uint64_t channelId;
};

}  // namespace rvx_opal_test
