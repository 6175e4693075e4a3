// The built-in functions of instances between instances on the router: a
// ping chain that calls back into the waiting caller, and the host
// interface for callers in the process.
#include <gtest/gtest.h>

#include <string>

#include "opal/core/opal_key.h"
#include "opal/json/opal_json_printer.h"
#include "tests/rvx/opal/global_events_test_support.h"

namespace {

using namespace rvx_opal_test;
using opal::r0main::OpalPreEncodedKey;

TEST(InstanceBuiltins, APingChainCallsBackIntoTheWaitingCaller) {
    OpalServicesFixture services;
    TestInstance a(services.router, "test.a");
    TestInstance b(services.router, "test.b");
    OpalOutgoingRequest ping;
    ping.beginRequest("instance_ping2", b.getInstId());
    ping.getParams().addString(OpalPreEncodedKey("payload"), "echo");
    ping.getParams().addU64(OpalPreEncodedKey("recursive"), 3);
    ping.getParams().addU64(OpalPreEncodedKey("nCalls"), 2);
    ASSERT_TRUE(a.throwingCaller.sendRequest(ping));
    // b pings a (recursive 2), a pings b (recursive 1), b pings a twice:
    // every answer echoes, four good calls in all.
    EXPECT_EQ(opal::r0main::wordJsonToJsonText(ping.result.getPosition(), opal::r0main::Compact),
              R"({"payload":"echo","recursive":3,"numCallsOk":4})");
}

TEST(InstanceBuiltins, TheHostInterfaceReachesCallersInTheProcess) {
    OpalServicesFixture services;
    TestInstance a(services.router, "test.a");
    TestInstance b(services.router, "test.b");
    OpalOutgoingRequest request;
    request.beginRequest("instance_getCppInterfaceOpalInstance", b.getInstId());
    ASSERT_TRUE(a.throwingCaller.sendRequest(request));
    auto result = request.result.beginObject();
    uint64_t pointer = 0;
    result.getMandatoryU64(OpalPreEncodedKey("pointer"), pointer);
    EXPECT_EQ(reinterpret_cast<opal::r0main::OpalInstance*>(pointer), &b);
}

}  // namespace
