// Event emitters: the field use counts that their streams keep while they
// are enabled, through the event add-on's stream functions.
#include <gtest/gtest.h>

#include "opal/events/event_emitter.h"
#include "tests/opal/events/event_test_support.h"

namespace {

using namespace opal_events_test;

// The source "EMIT" with the fields P, Q and R, bound to an emitter.
struct EmitterFixture : opal_services_test::AddonFixture {
    // create() asks for evSrcId 0, so EMIT has to be the source of events that gets that id.
    EmitterFixture() {
        EventSourceEntry& entry = events.addEventSource("EMIT");
        // The order here is the order of the numbers in counts(): {1, 0, 1} means P and R are in
        // use and Q is not.
        for (const char* name : {"P", "Q", "R"}) entry.info.addField(name, "uint", 8, "A field.");
        entry.streamCreateDelegate.set(&emitter, &EventEmitterBase::createEventStream);
        emitter.instance = &target;
        emitter.instanceEvent = &events;
    }

    // eventStream_create for the client with the given fields (a JSON array
    // text, or empty for none given).
    Answer create(const std::string& fields, const std::string& more = std::string()) {
        // An empty text leaves the fields key out, while "[]" sends an empty list, so tests can
        // tell the two requests apart. The text in more is pasted in as it is and must bring its
        // own leading comma.
        return call("eventStream_create", "{evSrcId:0,ecInstId:" + std::to_string(client.getInstId()) +
                                              (fields.empty() ? "" : ",fields:" + fields) + more + "}");
    }
    // Creates a stream that must succeed and returns its id. A failure is recorded with EXPECT, as
    // ASSERT cannot be used in a function that returns a value, and the test goes on with the
    // largest uint64_t as the id.
    uint64_t created(const std::string& fields, const std::string& more = std::string()) {
        const Answer answer = create(fields, more);
        EXPECT_EQ(answer.code, E_ok) << answer.text;
        return answer.code == E_ok ? std::stoull(answer.text) : ~uint64_t{0};
    }
    Answer onStream(const char* method, uint64_t esId) {
        return call(method, "{esId:" + std::to_string(esId) + "}");
    }
    std::vector<uint32_t> counts() const {
        std::vector<uint32_t> result;
        for (const EventFieldUse& use : emitter.fieldUseList) result.push_back(use.useCount);
        return result;
    }

    // The add-on disables its streams when it goes: the emitter outlives it.
    EventEmitterBase emitter;
    // Members are destroyed in reverse order of declaration, so this has to stay below emitter.
    OpalInstanceEvent events{&target};
};

using Counts = std::vector<uint32_t>;

TEST(EventEmitter, EnabledStreamsCountTheirFieldsAndDisablingUncountsThem) {
    EmitterFixture f;
    const uint64_t pr = f.created("['P','R']");
    EXPECT_EQ(f.counts(), (Counts{1, 0, 1}));
    // An empty list adds one to every field as well: {1, 0, 1} becomes {2, 1, 2}.
    const uint64_t all = f.created("[]");
    EXPECT_EQ(f.counts(), (Counts{2, 1, 2}));
    const uint64_t unnamed = f.created("");
    EXPECT_EQ(f.counts(), (Counts{3, 2, 3})) << "no fields given: every field by name";
    EXPECT_EQ(f.onStream("eventStream_disable", pr).code, E_ok);
    EXPECT_EQ(f.onStream("eventStream_disable", all).code, E_ok);
    // This stream is destroyed while still enabled, so destroying has to take back its counts too,
    // here the last {1, 1, 1}.
    EXPECT_EQ(f.onStream("eventStream_destroy", unnamed).code, E_ok);
    EXPECT_EQ(f.counts(), (Counts{0, 0, 0}));
    EXPECT_TRUE(f.emitter.streamSet.empty());
}

TEST(EventEmitter, RepeatedEnableOrDisableChangesNoCount) {
    EmitterFixture f;
    const uint64_t esId = f.created("['Q']");
    EventStream& stream = *f.events.getStream(esId);
    // The stream was enabled on creation, so this is already the second enable; Q must stay at 1.
    EXPECT_EQ(stream.enable(), E_ok);
    EXPECT_EQ(f.counts(), (Counts{0, 1, 0}));
    EXPECT_EQ(stream.disable(), E_ok);
    // Counting down once more from 0 would show in counts() as 4294967295.
    EXPECT_EQ(stream.disable(), E_ok);
    EXPECT_EQ(f.counts(), (Counts{0, 0, 0}));
}

TEST(EventEmitter, ANameAskedTwiceCountsTwice) {
    EmitterFixture f;
    f.created("['P','P','Q']");
    EXPECT_EQ(f.counts(), (Counts{2, 1, 0}));
    EXPECT_EQ(f.emitter.useCount("P"), 2u);
    EXPECT_EQ(f.emitter.useCount("X"), 0u);
}

TEST(EventEmitter, AnUnknownNameLeavesTheCountsAndTheStreamDisabled) {
    EmitterFixture f;
    f.created("['Q']");
    // The unknown X comes after two known names, so counting P and R before the refusal would
    // show; only the first stream's Q may remain.
    const Answer refused = f.create("['P','R','X']");
    EXPECT_EQ(refused.code, E_unknown_event_field) << refused.text;
    EXPECT_EQ(f.counts(), (Counts{0, 1, 0}));

    // Created disabled, the stream is accepted with its unknown name; the name is refused only
    // when the stream is enabled.
    const uint64_t esId = f.created("['P','X']", ",disable:true");
    EXPECT_EQ(f.onStream("eventStream_enable", esId).code, E_unknown_event_field);
    EXPECT_FALSE(f.events.getStream(esId)->enabled);
    EXPECT_FALSE(f.emitter.streamSet.contains(f.events.getStream(esId)));
    EXPECT_EQ(f.counts(), (Counts{0, 1, 0}));
}

TEST(EventEmitter, TheUseListIsFilledFromTheFirstDescriptionWithFields) {
    EventEmitterBase emitter;
    EventSourceInfo empty;
    EventSourceInfo first;
    first.addField("A", "uint", 8, "");
    EventSourceInfo later;
    later.addField("B", "uint", 8, "");
    for (const EventSourceInfo* source : {&empty, &first, &later}) {
        EventStream* stream = nullptr;
        // Z is in none of the descriptions and creation still succeeds, since the stream is not
        // enabled here.
        EXPECT_EQ(EventEmitterBase::createEventStream(&emitter, stream, *source, {"A", "Z"}), E_ok);
        // Called directly, the function leaves the new stream to its caller to delete.
        delete stream;
        if (source == &empty) {
            EXPECT_TRUE(emitter.fieldUseList.empty());
        }
    }
    // B from the later description is not added: the list stays as the first one with fields
    // filled it.
    ASSERT_EQ(emitter.fieldUseList.size(), 1u);
    EXPECT_EQ(emitter.fieldUseList[0].name, "A");
}

TEST(EventEmitter, OptionsAreRefused) {
    EmitterFixture f;
    EXPECT_EQ(f.create("[]", ",options:{x:1}").code, E_not_supported_for_event_source);
    // Three zeros and not an empty list: the use list is filled even though the stream is refused.
    EXPECT_EQ(f.counts(), (Counts{0, 0, 0}));
}

}  // namespace
