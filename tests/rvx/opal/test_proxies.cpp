// Proxy functions between instances on the router: registration and its
// refusals, forwarding to the target, and unregistration.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "opal/core/opal_key.h"
#include "opal/json/opal_json_parser.h"
#include "rvx/opal/rvx_opal_router.h"
#include "tests/rvx/opal/router_test_support.h"

namespace {

using namespace rvx_opal_test;
using opal::r0main::E_function_already_registered;
using opal::r0main::E_function_not_supported_by_instance;
using opal::r0main::E_ok;
using opal::r0main::E_unknown_function_name;
using opal::r0main::E_unknown_instance_id;
using opal::r0main::OpalErrorCode;
using opal::r0main::OpalPreEncodedKey;

// Puts a proxy, a target and a caller on one router and follows what becomes of a call sent to the
// proxy. A registration makes the proxy ask the target to describe the function; once that
// succeeds, a call to the proxy is passed on and the target's answer reaches the caller. The
// target's handler stores the message it got, so a test can compare it word by word with the one
// that was sent. Other tests cover refusals, a registration nested in a waiting one, and two
// proxies that pass a call to each other.
constexpr OpalPreEncodedKey kProxyNameKey("name");
constexpr OpalPreEncodedKey kProxyTargetKey("targetInstId");
// Means that no target is given: ask then leaves targetInstId out of the request, and the choice
// of target falls to the proxy.
constexpr uint64_t kDefaultTarget = ~uint64_t{0};
// Bound to the capturing channel, so whatever the proxy asks of this target shows up in
// capture.sink.
constexpr uint64_t kCaptureTarget = 1000;

// Code and message are compared as one value, so a test fails if either of them changes.
struct Outcome {
    OpalErrorCode code;
    std::string message;
    bool operator==(const Outcome& other) const { return code == other.code && message == other.message; }
};
// Lets GoogleTest print both parts when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    return out << outcome.code << " " << outcome.message;
}

// "instance_registerProxyFunction" or "instance_unregisterProxyFunction" of
// the proxy, sent by from.
Outcome ask(TestInstance& from, uint64_t proxy, const std::string& function, const std::string& name,
            uint64_t target = kDefaultTarget) {
    OpalOutgoingRequest request;
    request.beginRequest(function, proxy);
    request.getParams().addString(kProxyNameKey, name);
    if (target != kDefaultTarget) request.getParams().addU64(kProxyTargetKey, target);
    // The reporting caller leaves a refusal in the request, where it is read below, instead of
    // throwing it.
    from.reportingCaller.sendRequest(request);
    return Outcome{request.errorCode, request.errorMessage};
}

struct ProxyFixture : testing::Test {
    ProxyFixture() {
        proxy.offer("own", [this](OpalReceivedRequest& request) { proxy.answer(request, 1); });
        target.offer("work", [this](OpalReceivedRequest& request) {
            received = copyMessage(request);
            // The factor tells the target's answer from the others: "own" answers 1, and a call
            // with n = 4 gives 40 here.
            target.answer(request, 10 * TestInstance::argN(request));
        });
    }
    static Words copyMessage(OpalReceivedRequest& request) {
        return opal_instance_test::copyMessage(request.getMessage());
    }
    Outcome registerProxy(const std::string& name, uint64_t targetId = kDefaultTarget) {
        return ask(caller, proxy.getInstId(), "instance_registerProxyFunction", name, targetId);
    }
    Outcome unregisterProxy(const std::string& name) {
        return ask(caller, proxy.getInstId(), "instance_unregisterProxyFunction", name);
    }

    // Declared first, so it is built before the instances that register on it and destroyed after
    // them.
    rvx::OpalRouter router;
    TestInstance proxy{router, "test.proxy"};
    TestInstance target{router, "test.target"};
    TestInstance caller{router, "test.caller"};
    CapturingChannel capture{router, kCaptureTarget};
    // The words of the last "work" message the target handled, copied so that they can be compared
    // once the call has returned; empty until then.
    Words received;
};

TEST_F(ProxyFixture, RegistrationRefusals) {
    struct Case {
        const char* what;
        std::string name;
        uint64_t target;
        Outcome outcome;
    };
    // The first case names the capturing target, so that a question sent to it would be seen. An
    // empty name is treated like an unknown one, which is why its message has two spaces in a row.
    const Case cases[] = {
        {"a normal function of the proxy",
         "own",
         kCaptureTarget,
         {E_function_already_registered,
          "function was already registered, either as a proxy or a non-proxy function"}},
        {"not offered by the target",
         "nope",
         target.getInstId(),
         {E_unknown_function_name, "proxy function nope not known in target instance"}},
        {"the empty name",
         "",
         target.getInstId(),
         {E_unknown_function_name, "proxy function  not known in target instance"}},
        {"unknown target",
         "work",
         99,
         {E_unknown_instance_id, "error getting function info for proxy function"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(registerProxy(c.name, c.target), c.outcome);
        // A refused registration leaves nothing behind: of all these names the proxy offers only
        // "own", which it had before.
        EXPECT_EQ(proxy.functionDecoder.hasFunction(c.name), c.name == "own");
    }
    // The refusal of a normal function's name asked the target nothing.
    EXPECT_TRUE(capture.sink.messages.empty());
}

TEST_F(ProxyFixture, AForwardedCallDiffersOnlyInTheAddressedInstanceAndTheTargetAnswersTheCaller) {
    ASSERT_EQ(registerProxy("work", target.getInstId()), (Outcome{E_ok, ""}));
    OpalOutgoingRequest request;
    request.beginRequest("work", proxy.getInstId());
    request.getParams().addU64(kArgN, 4);
    ASSERT_TRUE(caller.throwingCaller.sendRequest(request));
    uint64_t result = 0;
    request.result.readU64(result);
    EXPECT_EQ(result, 40u);

    // The request still holds the message it sent, so it can be set against what the target
    // received.
    const Words sent(request.messageBuffer.data(),
                     request.messageBuffer.data() + request.messageBuffer.size());
    // Equal lengths let the two messages be compared position by position.
    ASSERT_EQ(received.size(), sent.size());
    std::vector<size_t> differing;
    for (size_t i = 0; i < sent.size(); ++i)
        if (received[i] != sent[i]) differing.push_back(i);
    // Two words differ: word 2, which addresses the message, and the value of the "instId"
    // parameter. The word before the second difference is the encoded key, which proves whose
    // value it is.
    ASSERT_EQ(differing.size(), 2u);
    EXPECT_EQ(differing[0], 2u);
    EXPECT_EQ(received[2], target.getInstId());
    EXPECT_EQ(sent[differing[1] - 1], OpalPreEncodedKey("instId").word(0));
    EXPECT_EQ(received[differing[1]], target.getInstId());
}

TEST_F(ProxyFixture, WithoutATargetTheCallerIsTheTargetAndANotificationsTargetIsTheGlobalInstance) {
    // Answers 7, while the target's own "work" would answer 10 * 0 = 0 to the same call, so the
    // result shows which of them was reached.
    caller.offer("work", [this](OpalReceivedRequest& request) { caller.answer(request, 7); });
    ASSERT_EQ(registerProxy("work"), (Outcome{E_ok, ""}));
    EXPECT_EQ(target.call(proxy.getInstId(), "work"), 7u);

    OpalOutgoingRequest notification;
    notification.beginRequest("instance_registerProxyFunction", proxy.getInstId());
    notification.getParams().addString(kProxyNameKey, "instanceRegistry_getList");
    notification.expectsResponse = false;
    caller.throwingCaller.sendRequest(notification);
    // The notification brings no answer to wait for, so it has to be processed here before the
    // next call relies on the new function.
    router.processPendingMessages(false);
    std::vector<opal::r0main::InstanceInfo> list;
    OpalOutgoingRequest listed;
    listed.beginRequest("instanceRegistry_getList", proxy.getInstId());
    ASSERT_TRUE(caller.throwingCaller.sendRequest(listed));
    // The global instance, the proxy, the target and the caller. The capturing channel is not
    // counted, because its id was bound without the registry.
    EXPECT_EQ(listed.result.beginArray().getCount(), 4u);
}

TEST_F(ProxyFixture, UnregisteringLeavesNormalFunctionsAndRefusesASecondTime) {
    const Outcome notAProxy{E_unknown_function_name,
                            "function was not previously registered as proxy function"};
    EXPECT_EQ(unregisterProxy("own"), notAProxy);
    EXPECT_TRUE(proxy.functionDecoder.hasFunction("own"));
    ASSERT_EQ(registerProxy("work", target.getInstId()), (Outcome{E_ok, ""}));
    EXPECT_EQ(unregisterProxy("work"), (Outcome{E_ok, ""}));
    EXPECT_FALSE(proxy.functionDecoder.hasFunction("work"));
    // After a successful removal the name is refused in the same way as one that never was a proxy
    // function.
    EXPECT_EQ(unregisterProxy("work"), notAProxy);
}

TEST_F(ProxyFixture, ANestedRegistrationOfANameWhoseRegistrationWaitsIsRefused) {
    // The target describes its functions itself, and while the proxy waits
    // for that description it asks the proxy for the same name.
    Outcome nested{E_ok, ""};
    // The built-in function has to go first, so that the one offered below answers under its name.
    target.functionDecoder.unregisterFunction("instance_getFunctionInfo");
    target.offer("instance_getFunctionInfo", [&](OpalReceivedRequest& request) {
        // Runs inside the outer registration, which is still waiting for the answer built below;
        // the name must already count as taken at this point.
        nested = ask(target, proxy.getInstId(), "instance_registerProxyFunction", "work", target.getInstId());
        opal::r0main::OpalJsonParser().parseInto(std::string("{work:") + kTestFunctionInfo + "}",
                                                 request.beginResponse());
        request.finishResponse(*target.sendInterface);
    });
    EXPECT_EQ(registerProxy("work", target.getInstId()), (Outcome{E_ok, ""}));
    EXPECT_EQ(nested,
              (Outcome{E_function_already_registered,
                       "function was already registered, either as a proxy or a non-proxy function"}));
    // The outer registration is intact despite the nested attempt: 3 is forwarded and comes back
    // as 30.
    EXPECT_EQ(target.call(proxy.getInstId(), "work", 3), 30u);
}

TEST_F(ProxyFixture, ACallTwoProxyFunctionsPassBetweenThemIsAnsweredWithAnError) {
    // The proxy offers the target's "work"; the target then drops its own and
    // offers the proxy's: each passes a call on to the other.
    ASSERT_EQ(registerProxy("work", target.getInstId()), (Outcome{E_ok, ""}));
    // Without this the target would refuse the name as one of its normal functions, and the circle
    // could not be closed.
    target.functionDecoder.unregisterFunction("work");
    ASSERT_EQ(ask(caller, target.getInstId(), "instance_registerProxyFunction", "work", proxy.getInstId()),
              (Outcome{E_ok, ""}));
    OpalOutgoingRequest request;
    request.beginRequest("work", proxy.getInstId());
    // Neither side has a handler of its own for "work", so the call goes back and forth until it
    // is refused, and the caller gets an error rather than waiting forever.
    caller.reportingCaller.sendRequest(request);
    EXPECT_EQ(request.errorCode, E_function_not_supported_by_instance);
    EXPECT_NE(request.errorMessage.find("between proxy functions"), std::string::npos)
        << request.errorMessage;
    // A notification goes round as often and is dropped: the thread drains.
    OpalOutgoingRequest notification;
    notification.beginRequest("work", proxy.getInstId());
    notification.expectsResponse = false;
    caller.reportingCaller.sendRequest(notification);
    router.drainCurrentThread();
    // Nothing is left for this thread, so the notification is not still going round.
    EXPECT_FALSE(router.hasDeliverable(std::this_thread::get_id()));
}

}  // namespace
