// The add-on's functions as attach registers them: all eighteen, in order,
// each description read by the decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/opal/events/event_test_support.h"

namespace {

using namespace opal_events_test;

TEST(EventFunctionTable, AttachRegistersTheEighteenInOrder) {
    // The two lists are compared element by element, so a function added to kFunctions needs its
    // name here at the same place; a swapped pair fails just like a missing name.
    const std::vector<std::string> expected = {
        "event_getEventSources",
        "event_getEventSource",
        "event_registerProxyEventSource",
        "event_unregisterProxyEventSource",
        "eventStream_create",
        "eventStream_destroy",
        "eventStream_enable",
        "eventStream_disable",
        "eventStream_getCounter",
        "eventStream_setTraceRanges",
        "eventStream_getState",
        "eventStream_flush",
        "eventStream_setOptions",
        "eventStream_action",
        "eventBuffer_create",
        "eventBuffer_flush",
        "eventBuffer_destroy",
        "ec_eventBuffer",
    };
    std::vector<std::string> names;
    // Reads the static table before any add-on exists; whether attaching registers these names is
    // asked of the decoder further down.
    for (const auto& function : OpalInstanceEvent::kFunctions) names.push_back(function.name);
    EXPECT_EQ(names, expected);
    EventFixture f;
    EXPECT_EQ(f.events.logger.name, "test.target");
    // A description that does not parse is not registered.
    for (const std::string& name : expected) EXPECT_TRUE(f.target.functionDecoder.hasFunction(name)) << name;
    // Asks through a call, so the description is seen as a client gets it. The match below is on
    // compact text and needs description to be the first member.
    const Answer info = f.call("instance_getFunctionInfo", "{prefix:'ec_eventBuffer'}");
    EXPECT_NE(info.text.find("\"ec_eventBuffer\":{\"description\":\"Event buffer ingress port.\""),
              std::string::npos)
        << info.text;
}

}  // namespace
