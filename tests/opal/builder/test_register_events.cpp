// Register read and update events: their declarations around the registers
// they cover, the value type and size their registers give them, their
// finalization into event sources and its failures, and their emitters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "tests/opal/builder/builder_test_support.h"

namespace {

using namespace opal_builder_test;

// One register of a case: its resource type (as the component leaves it)
// and bit width; "noValue" is added as a no-value register.
struct RegisterShape {
    const char* type;
    // Ignored for "noValue", which goes through addNoValueRegister and takes no width.
    uint64_t bitWidth;
};

// The message finalization throws, or "" when it succeeds.
std::string finalizeMessage(OpalInstanceBuilder& builder, bool isRead) {
    // Turns just OpalInternalError into text. Another kind of exception leaves the helper and
    // fails the calling test, so an expected message can't hide it.
    try {
        if (isRead) {
            builder.finalizeRegisterReadEvents();
        } else {
            builder.finalizeRegisterUpdateEvents();
        }
    } catch (const OpalInternalError& failure) {
        return failure.getMessage();
    }
    return "";
}

// Declares one event per case, adds the case's registers while it is open, finalizes it and looks
// at the value fields. The value type and size come out of finalization: the registers get their
// type after they were added, and it still decides the result, as the "signed" case shows with
// "int".
TEST(RegisterEvents, ValueFieldsTakeTheTypeAndSizeOfTheirRegisters) {
    const struct {
        const char* label;
        std::vector<RegisterShape> registers;
        bool isRead;
        // Expected type of the value fields. In a failing case it is what the declaration held
        // when finalization stopped: "uint" from the first register in "numeric then floating
        // point", "" where the first type was already refused.
        const char* type;
        // Expected size in bytes, rounded up to 1, 2, 4 or 8 for the widest register: 12 bits need
        // 2 bytes, 24 bits need 3 and get 4, 33 bits need 5 and get 8. Strings, no-value registers
        // and the "uint[]" form used for 128 bits have size 0.
        uint64_t size;
        // Expected message of finalization, "" for success. It also chooses where the fields are
        // looked up below.
        const char* failure;
    } cases[] = {
        {"32 and 16 bits", {{"", 32}, {"", 16}}, true, "uint", 4, ""},
        {"12 bits", {{"", 12}}, true, "uint", 2, ""},
        {"24 bits", {{"", 24}}, true, "uint", 4, ""},
        {"33 bits", {{"", 33}}, true, "uint", 8, ""},
        {"8 bits", {{"", 8}}, false, "uint", 1, ""},
        {"no value", {{"noValue", 0}}, true, "uint", 0, ""},
        {"signed", {{"numericSigned", 16}}, true, "int", 2, ""},
        {"floating point", {{"numericFp", 64}}, false, "float", 8, ""},
        {"string", {{"string", 0}}, true, "string", 0, ""},
        {"128 bits", {{"", 128}}, true, "uint[]", 0, ""},
        {"128 bits then signed", {{"", 128}, {"numericSigned", 32}}, false, "uint[]", 0, ""},
        {"32 then 128 bits", {{"", 32}, {"", 128}}, true, "uint[]", 0, ""},
        {"128 bits then floating point",
         {{"", 128}, {"numericFp", 32}},
         true,
         "uint[]",
         0,
         "Register event has mismatched resource types"},
        {"numeric then floating point",
         {{"numeric", 32}, {"numericFp", 32}},
         true,
         "uint",
         4,
         "Register event has mismatched resource types"},
        {"unknown type", {{"bogus", 8}}, true, "", 0, "Invalid resource type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        BuilderFixture fixture;
        OpalInstanceBuilder& builder = fixture.builder;
        builder.beginResourceGroup("g", "");
        RegisterEventInfo* declaration =
            c.isRead ? builder.beginRegisterReadEvent("EV", "") : builder.beginRegisterUpdateEvent("EV", "");
        for (const RegisterShape& shape : c.registers) {
            // Compared as std::string because two const char pointers would compare by address,
            // not by text.
            if (std::string(shape.type) == "noValue") {
                builder.addNoValueRegister("R", "", "");
            } else {
                // Overwrites the type the builder gave the register, while the event is still open
                // and before finalization looks at it.
                builder.addRegister("R", shape.bitWidth, "").info->type = shape.type;
            }
        }
        // An EXPECT, so that the fields are still checked when the message differs.
        EXPECT_EQ(finalizeMessage(builder, c.isRead), c.failure);
        // A finalized event is found as a source under its name, and its declaration is no longer
        // pending, so the pointer isn't used then. After a failure the declaration stays pending
        // and can be read directly.
        const std::vector<EventFieldInfo>& fields =
            std::string(c.failure).empty() ? builder.getInstanceEvent()->enhanceEventSource("EV").info.fields
                                           : declaration->info.fields;
        // A read event has REGISTER, DEBUG and VALUE; an update event has OLD_VALUE and NEW_VALUE
        // in place of VALUE, which makes four.
        ASSERT_EQ(fields.size(), c.isRead ? 3u : 4u);
        // Starts at 2 to skip REGISTER and DEBUG, whose types don't depend on the registers. For
        // an update both values must agree with the case.
        for (size_t value = 2; value < fields.size(); ++value) {
            EXPECT_EQ(fields[value].type, c.type);
            EXPECT_EQ(fields[value].size, c.size);
        }
    }
}

// Overlaps a read and an update declaration: CTRL falls into both, STAT into the read event alone,
// BEFORE and AFTER into neither. The JSON then shows which registers became enums of the REGISTER
// field.
TEST(RegisterEvents, AFinalizedEventListsItsRegisters) {
    BuilderFixture fixture;
    OpalInstanceBuilder& builder = fixture.builder;
    builder.beginResourceGroup("g", "");
    builder.addRegister("BEFORE", 32, "Not covered");
    builder.beginRegisterReadEvent("REG_READ", "Register reads");
    builder.beginRegisterUpdateEvent("REG_UPDATE", "");
    builder.addRegister("CTRL", 32, "Control").addField("EN", 0, 1, "");
    // A parameter inside both open events must not be listed. Together with the field EN it takes
    // up ids 2 and 3, which is why STAT appears with value 4 after CTRL with 1.
    builder.addParameter("depth", 8, "");
    builder.endRegisterUpdateEvent();
    builder.addRegister("STAT", 16, "Status");
    builder.endRegisterReadEvent();
    builder.addRegister("AFTER", 32, "");
    // The order of these two calls decides the source ids: the read event gets evSrcId 0, the
    // update event 1.
    builder.finalizeRegisterReadEvents();
    builder.finalizeRegisterUpdateEvents();
    EXPECT_TRUE(builder.pendingReadEvents().empty());
    EXPECT_TRUE(builder.pendingUpdateEvents().empty());

    // VALUE has size 4 because CTRL with 32 bits is wider than STAT with 16. REG_UPDATE was
    // declared with an empty description, so its object has no "description" member.
    EXPECT_EQ(
        fixture.call("event_getEventSources").text,
        R"([{"name":"REG_READ","fields":[)"
        R"({"name":"REGISTER","type":"uint","size":8,"description":"The Opal rscId of the register accessed.",)"
        R"("enums":[{"value":1,"symbol":"CTRL","description":"Control"},)"
        R"({"value":4,"symbol":"STAT","description":"Status"}]},)"
        R"({"name":"DEBUG","type":"bool","size":1,"description":"True if the read originated from a debug access."},)"
        R"({"name":"VALUE","type":"uint","size":4,"description":"The value that was read."}],)"
        R"("evSrcId":0,"description":"Register reads"},)"
        R"({"name":"REG_UPDATE","fields":[)"
        R"({"name":"REGISTER","type":"uint","size":8,"description":"The Opal rscId of the register accessed.",)"
        R"("enums":[{"value":1,"symbol":"CTRL","description":"Control"}]},)"
        R"({"name":"DEBUG","type":"bool","size":1,"description":"True if the update originated from a debug access."},)"
        R"({"name":"OLD_VALUE","type":"uint","size":4,)"
        R"("description":"The value that would have been read before the access was made."},)"
        R"({"name":"NEW_VALUE","type":"uint","size":4,)"
        R"("description":"The value that would be read after the access was made."}],"evSrcId":1}])");
}

// Beginning a pending name again continues the same declaration: it keeps its fields and first
// description and goes on collecting registers. A, B and C get ids 0, 1 and 2; B is added between
// the two openings, which leaves {0, 2}.
TEST(RegisterEvents, ANameReopensItsPendingDeclaration) {
    BuilderFixture fixture;
    OpalInstanceBuilder& builder = fixture.builder;
    builder.beginResourceGroup("g", "");
    RegisterEventInfo* first = builder.beginRegisterReadEvent("REG_READ", "Reads");
    builder.addRegister("A", 8, "");
    builder.endRegisterReadEvent();
    builder.addRegister("B", 8, "");
    RegisterEventInfo* again = builder.beginRegisterReadEvent("REG_READ", "");
    builder.addRegister("C", 8, "");
    EXPECT_EQ(again, first);
    EXPECT_EQ(builder.pendingReadEvents().size(), 1u);
    // Still the three fields of a read event; reopening must not append them a second time.
    EXPECT_EQ(first->info.fields.size(), 3u);
    EXPECT_EQ(first->info.description, "Reads");
    EXPECT_EQ(first->registerIds, (std::vector<uint64_t>{0, 2}));
    // Read and update declarations of one name are apart.
    EXPECT_NE(builder.getRegisterUpdateEvent("REG_READ"), first);
}

// Finalizes in declaration order and stops at the first failure: GOOD becomes a source, BAD fails,
// and LATER is not reached.
TEST(RegisterEvents, FinalizationFailuresLeaveTheRestPending) {
    BuilderFixture fixture;
    OpalInstanceBuilder& builder = fixture.builder;
    builder.beginResourceGroup("g", "");
    builder.beginRegisterReadEvent("GOOD", "");
    builder.addRegister("A", 8, "");
    // Beginning the next read event also ends the one before. Otherwise 42 would be added to GOOD
    // as well, and GOOD would fail first.
    builder.beginRegisterReadEvent("BAD", "");
    // The single register A has id 0, so 42 belongs to no resource. Adding it is accepted; the
    // failure comes at finalization.
    builder.addRegisterToCurrentEvents(42);
    builder.beginRegisterReadEvent("LATER", "");
    EXPECT_EQ(finalizeMessage(builder, true), "Register event is associated with invalid resource");
    EXPECT_TRUE(builder.getInstanceEvent()->hasEventSource("GOOD"));
    // An ASSERT because the next lines index both entries.
    ASSERT_EQ(builder.pendingReadEvents().size(), 2u);
    EXPECT_EQ(builder.pendingReadEvents()[0]->info.name, "BAD");
    EXPECT_EQ(builder.pendingReadEvents()[1]->info.name, "LATER");

    // Written out because finalizeMessage goes through the pending lists and can't pass a null
    // declaration.
    try {
        builder.finalizeRegisterEvent(nullptr, true);
        ADD_FAILURE() << "a null declaration was finalized";
    } catch (const OpalInternalError& failure) {
        EXPECT_EQ(failure.getMessage(), "No register event to finalize.");
    }
    // A source of the same name exists already.
    builder.beginRegisterUpdateEvent("GOOD", "");
    // Pending read and update declarations of one name are kept apart, but their finished sources
    // share one set of names. The read event GOOD is already there, so the update event fails.
    EXPECT_EQ(finalizeMessage(builder, false), "Duplicate event source added");
}

// Follows an emitter from its declaration, through finalization, to a stream that a client creates
// on its source.
TEST(RegisterEvents, AnEmitterIsBoundAndCreatesTheSourcesStreams) {
    // The emitter outlives the instance, whose streams it made.
    RegisterAccessEmitter emitter;
    BuilderFixture fixture;
    OpalInstanceBuilder& builder = fixture.builder;
    builder.beginResourceGroup("g", "");
    builder.beginRegisterUpdateEvent("REG_UPDATE", &emitter);
    builder.addRegister("CTRL", 32, "");
    // The three pointers are set by the declaration itself, before finalization has run.
    EXPECT_EQ(emitter.instance, &fixture.target);
    EXPECT_EQ(emitter.instanceEvent, builder.getInstanceEvent());
    EXPECT_EQ(emitter.instanceBreakpoint, builder.getInstanceBreakpoint());
    builder.finalizeRegisterUpdateEvents();
    // The hit source of the breakpoint add-on came first.
    EXPECT_EQ(emitter.evSrcId, 1u);

    // Asks for NEW_VALUE alone, so that the use counts below can differ between the two value
    // fields.
    const Answer stream = fixture.call("eventStream_create",
                                       "{evSrcId:1,ecInstId:" + std::to_string(fixture.client.getInstId()) +
                                           ",ecFunc:'ec_update',fields:['NEW_VALUE']}");
    // Prints the answer's text on failure, since the counts mean nothing without a stream.
    ASSERT_EQ(stream.code, E_ok) << stream.text;
    EXPECT_EQ(emitter.useCount("NEW_VALUE"), 1u);
    EXPECT_EQ(emitter.useCount("OLD_VALUE"), 0u);
}

}  // namespace
