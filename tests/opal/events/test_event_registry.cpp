// The registry of event sources: ids that never move or come back, renames,
// deletes, and what the listing functions show of it.
#include <gtest/gtest.h>

#include "opal/core/opal_error_exception.h"
#include "tests/opal/events/event_test_support.h"

namespace {

using namespace opal_events_test;

// Gives the message of the OpalInternalError that body throws, or "no error" if it returns
// normally, so a missing throw shows up as a plain text mismatch. Other exceptions pass through
// and fail the test.
std::string internalError(const std::function<void()>& body) {
    try {
        body();
    } catch (const OpalInternalError& error) {
        return error.getMessage();
    }
    return "no error";
}

// INST holds id 0. Deleting it marks its entry as out of use but keeps the position, so the next
// source gets 1 and the old id leads to an error rather than to another source.
TEST(EventRegistry, IdsArePositionsAndAreNeverReused) {
    EventFixture f;
    f.events.deleteEventSource("INST");
    EXPECT_EQ(f.events.addEventSource("B").info.evSrcId, 1u);
    // A name added twice leads to the newer entry; the older stays in use.
    EXPECT_EQ(f.events.addEventSource("B").info.evSrcId, 2u);
    EXPECT_TRUE(f.events.entry(1).inUse);
    EXPECT_FALSE(f.events.entry(0).inUse);
    EXPECT_EQ(f.call("event_getEventSource", "{name:'B'}").text.find("\"evSrcId\":2") != std::string::npos,
              true);
    EXPECT_EQ(f.create().text, "E_unknown_event_source_id: Unknown event source id");
}

TEST(EventRegistry, MisusesThrowTheirMessagesAndChangeNothing) {
    EventFixture f;
    EventSourceEntry complete;
    complete.info.name = "INST";
    // addEventSourceInfo refuses a name that is in use, whereas addEventSource accepts it and adds
    // a newer entry.
    EXPECT_EQ(internalError([&] { f.events.addEventSourceInfo(complete); }), "Duplicate event source added");
    EXPECT_EQ(internalError([&] { f.events.enhanceEventSource("X"); }),
              "enhanceEventSource(X): Unknown event source");
    EXPECT_EQ(internalError([&] { f.events.renameEventSource("X", "Y"); }),
              "renameEventSource(X, Y): Unknown event source");
    EXPECT_EQ(
        internalError([&] { f.events.deleteEventSource("X"); }),
        "Internal Error: Unknown event in deleteEventSource, instance name = test.target, event name = X");
    EXPECT_EQ(f.events.entryCount(), 1u);

    complete.info.name = "FULL";
    EXPECT_EQ(f.events.addEventSourceInfo(complete), 1u);
    // The id was not set in complete; the registry fills it in from the entry's position.
    EXPECT_EQ(f.events.entry(1).info.evSrcId, 1u);
}

// The renamed source keeps its id 0 and takes over the name, while the former B, id 1, goes out of
// use. Streams are created by id, so INST's id still works after the renames.
TEST(EventRegistry, RenameOntoAnExistingNameDeletesThatSource) {
    EventFixture f;
    f.events.addEventSource("B");
    f.events.renameEventSource("INST", "B");
    EXPECT_FALSE(f.events.entry(1).inUse);
    EXPECT_EQ(f.events.enhanceEventSource("B").info.evSrcId, 0u);
    EXPECT_FALSE(f.events.hasEventSource("INST"));
    // Renaming to the own name changes nothing.
    f.events.renameEventSource("B", "B");
    EXPECT_EQ(f.create().code, E_ok);
}

// Deleting a source ends new creations but not its running streams, which can still be destroyed
// by their esId.
TEST(EventRegistry, DeletingASourceKeepsItsStreams) {
    EventFixture f;
    const uint64_t esId = f.createdId();
    f.events.deleteEventSource("INST");
    EXPECT_NE(f.events.getStream(esId), nullptr);
    EXPECT_EQ(f.call("eventStream_destroy", "{esId:" + std::to_string(esId) + "}").text, "null");
}

TEST(EventRegistry, HiddenSourcesAreFoundOnlyByName) {
    EventFixture f;
    // The second argument hides the source from event_getEventSources; asking for it by name still
    // succeeds.
    f.events.addEventSource("SECRET", true);
    const Answer list = f.call("event_getEventSources");
    EXPECT_NE(list.text.find("\"INST\""), std::string::npos);
    EXPECT_EQ(list.text.find("SECRET"), std::string::npos);
    EXPECT_EQ(f.call("event_getEventSource", "{name:'SECRET'}").code, E_ok);
    EXPECT_EQ(f.call("event_getEventSource", "{name:'NONE'}").text,
              "E_unknown_event_source: Unknown event source");
}

// The default is taken over when a source is added, not looked up when a stream is created. PLAIN
// (id 1) came before the default was set and stays without a delegate; LATER (id 2) came after and
// can create streams.
TEST(EventRegistry, SourcesWithoutTheirOwnDelegateTakeTheDefault) {
    EventFixture f;
    f.events.addEventSource("PLAIN");
    EXPECT_EQ(f.call("eventStream_create", "{evSrcId:1,ecInstId:0}").text,
              "E_not_implemented: Failed to create the event stream");
    f.events.setDefaultStreamCreateDelegate(&f, &EventFixture::createStream);
    f.events.addEventSource("LATER");
    EXPECT_EQ(f.call("eventStream_create", "{evSrcId:1,ecInstId:0}").code, E_not_implemented);
    EXPECT_EQ(f.call("eventStream_create", "{evSrcId:2,ecInstId:0}").code, E_ok);
}

}  // namespace
