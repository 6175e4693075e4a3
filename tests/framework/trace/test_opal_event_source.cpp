// Trace sources as event sources of their component's debug-and-trace
// instance: the entry an attached source gets, the byte-array option, the
// registry's attachment, and the entry kept in step with the source.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/trace/component_trace.h"
#include "framework/trace/event_source_base.h"
#include "opal/builder/opal_instance_builder.h"
#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/instance/opal_instance.h"
#include "opal/json/opal_json_printer.h"
#include "tests/opal/services/addon_test_support.h"

namespace {

using opal::r0main::OpalInstance;
using opal::r0main::OpalInstanceEvent;

// The type codes as addField takes them. The enum is unscoped, so its values convert to integers
// without a cast; 9 has no name here and serves below as an unknown code.
enum FieldTypeCode : int32_t { kUint = 0, kInt = 1, kBool = 2, kEnum = 3, kFloat = 4, kString = 5 };

// An unconnected instance and its event add-on.
struct OpalTraceFixture {
    OpalInstanceEvent& events() { return *opal::r0main::getBuilder(instance).getInstanceEvent(); }
    // The entry of that name as a debugger lists it, or "none".
    std::string entryText(const std::string& name) {
        // Answering a missing entry with a text lets tests compare both outcomes as one string,
        // which also covers field order, ids and members left out of the JSON.
        if (!events().hasEventSource(name)) return "none";
        opal::r0main::OpalWordJsonWriter writer;
        opal::r0main::writeEventSourceInfo(writer, events().enhanceEventSource(name).info);
        return opal::r0main::wordJsonToJsonText(writer.data(), opal::r0main::Compact);
    }

    OpalInstance instance{nullptr, "", 0};
};

TEST(OpalEventSource, AnAttachedSourceDescribesItsFields) {
    OpalTraceFixture fixture;
    loom::EventSourceBase source("bus", "Bus accesses");
    source.addField("addr", "Address", kUint, 4, 0);
    // The entry gives a text the size 0; the maximum of 1024 does not appear in it.
    source.addField("who", "Master name", kString, 0, 1024);
    // An enumeration is listed as uint together with its symbols. These are ordered by value, so
    // OFF comes before ON although ON was added first.
    source.addField("power", "Power state", kEnum, 1, 0);
    source.addEnumElement(2, 1, "ON");
    source.addEnumElement(2, 0, "OFF");
    source.addField("odd", "Unknown code", 9, 2, 0);
    source.createOpalEventSource();  // nothing before the source is attached
    EXPECT_EQ(fixture.entryText("bus"), "none");

    source.attachOpalInstance(&fixture.instance);
    EXPECT_EQ(source.getOpalInstance(), &fixture.instance);
    // The raw string with the unknown type needs the delimiter j: the type text ends in a
    // parenthesis followed by a quote, which would close a plain raw string early.
    EXPECT_EQ(fixture.entryText("bus"),
              R"({"name":"bus","fields":[{"name":"addr","type":"uint","size":4,"description":"Address"},)"
              R"({"name":"who","type":"string","size":0,"description":"Master name"},)"
              R"({"name":"power","type":"uint","size":1,"description":"Power state",)"
              R"("enums":[{"value":0,"symbol":"OFF"},{"value":1,"symbol":"ON"}]},)"
              R"j({"name":"odd","type":"(invalid QTX field type)","size":2,"description":"Unknown code"}],)j"
              R"("evSrcId":0,"description":"Bus accesses"})");
}

TEST(OpalEventSource, ADebuggerListsTheRegistrysSources) {
    opal_services_test::AddonFixture debugger;
    loom::ComponentTrace registry("Timer", "1.0");
    loom::EventSourceBase expiry("expiry", "The timer expired.");
    expiry.addField("count", "", kUint, 8, 0);
    loom::EventSourceBase internal("internal", "");
    registry.addEventSource(&expiry);
    registry.addHiddenEventSource(&internal);
    registry.attachOpalInstance(&debugger.target);
    // The hidden source is missing from the list but can still be fetched by name. Its id 1 shows
    // that visible and hidden sources share one numbering. Empty descriptions are left out of the
    // JSON.
    EXPECT_EQ(debugger.call("event_getEventSources").text,
              R"([{"name":"expiry","fields":[{"name":"count","type":"uint","size":8}],"evSrcId":0,)"
              R"("description":"The timer expired."}])");
    EXPECT_EQ(debugger.call("event_getEventSource", "{name:'internal'}").text,
              R"({"name":"internal","fields":[],"evSrcId":1})");
}

TEST(OpalEventSource, IntegersBeyondEightBytesAskForByteArrays) {
    // The option appears for signed and unsigned integers larger than 8 bytes, and for a size of
    // 0, which leaves only the maximum of 64 to go by. Exactly 8 bytes do not need it. Other types
    // go without it, as the 16-byte float shows.
    const struct {
        int32_t type;
        uint16_t size;
        bool option;
    } cases[] = {
        {kUint, 16, true}, {kUint, 0, true},  {kInt, 9, true},     {kInt, 8, false},
        {kUint, 8, false}, {kEnum, 0, false}, {kString, 0, false}, {kFloat, 16, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " of " + std::to_string(c.size));
        OpalTraceFixture fixture;
        loom::EventSourceBase source("data", "");
        // The option must depend on more than the first field, since this one-byte flag precedes
        // the field under test.
        source.addField("flag", "", kBool, 1, 0);
        source.addField("value", "", c.type, c.size, 64);
        source.attachOpalInstance(&fixture.instance);
        const auto& options = fixture.events().enhanceEventSource("data").info.options;
        ASSERT_EQ(options.count("useByteArray"), c.option ? 1u : 0u);
        // at throws for a missing key, so the cases without the option stop here.
        if (!c.option) continue;
        const opal::r0main::FunctionArgInfo& option = options.at("useByteArray");
        EXPECT_EQ(option.type, "bool");
        EXPECT_EQ(option.description,
                  "Use byte array type for data (true, default) or use uint64_t[] array for data (false).");
        EXPECT_TRUE(option.enums.empty());
        EXPECT_TRUE(option.optional);
        // The argument is optional, and leaving it out means true, as the description says.
        EXPECT_TRUE(option.defval.getAsBool());
    }
}

TEST(OpalEventSource, ASecondSourceOfOneNameReplacesTheFirst) {
    OpalTraceFixture fixture;
    loom::EventSourceBase first("irq", "first");
    loom::EventSourceBase second("irq", "second");
    first.attachOpalInstance(&fixture.instance);
    // The capture spans both calls on second. Had the repeated attach created the entry again, the
    // warning would be there twice and the comparison would fail.
    testing::internal::CaptureStdout();
    second.attachOpalInstance(&fixture.instance);
    // Attached already: nothing more.
    second.attachOpalInstance(&fixture.instance);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: EventSourceBase::createOpalEventSource(): Overwriting existing event source 'irq'\n");
    // The replacement gets the new id 1 and does not take over the 0 of the entry it overwrites.
    EXPECT_EQ(fixture.entryText("irq"), R"({"name":"irq","fields":[],"evSrcId":1,"description":"second"})");
}

TEST(OpalEventSource, TheRegistryAttachesItsSourcesVisibleFirst) {
    OpalTraceFixture fixture;
    loom::ComponentTrace registry("Timer", "1.0");
    loom::EventSourceBase hidden("hidden", "");
    loom::EventSourceBase visible("visible", "");
    loom::EventSourceBase late("late", "");
    // hidden is added first, yet visible becomes entry 0: on attaching, the registry goes by kind
    // before order of registration.
    registry.addHiddenEventSource(&hidden);
    registry.addEventSource(&visible);
    registry.attachOpalInstance(&fixture.instance);
    // The registry remembers its instance, so a source added now is attached at once and becomes
    // entry 2.
    registry.addEventSource(&late);
    OpalInstanceEvent& events = fixture.events();
    // This check is fatal because the lines below read the entries by index.
    ASSERT_EQ(events.entryCount(), 3u);
    EXPECT_EQ(events.entry(0).info.name, "visible");
    EXPECT_EQ(events.entry(1).info.name, "hidden");
    EXPECT_TRUE(events.entry(1).info.isHidden);
    EXPECT_EQ(events.entry(2).info.name, "late");

    // A second instance is ignored until the first is detached.
    OpalInstance other(nullptr, "", 0);
    registry.attachOpalInstance(&other);
    EXPECT_EQ(late.getOpalInstance(), &fixture.instance);
    // Detaching also clears the instance in the sources themselves; after that the registry
    // accepts another one.
    registry.detachOpalInstance();
    EXPECT_EQ(visible.getOpalInstance(), nullptr);
    registry.attachOpalInstance(&other);
    EXPECT_EQ(hidden.getOpalInstance(), &other);
}

TEST(OpalEventSource, TheEntryFollowsTheSource) {
    OpalTraceFixture fixture;
    loom::EventSourceBase source("old", "before");
    const uint32_t state = source.addField("state", "", kEnum, 1, 0);
    source.addEnumElement(state, 1, "RUN");
    source.attachOpalInstance(&fixture.instance);

    // Renaming moves the existing entry, which keeps its id 0, and the changes that follow go to
    // that entry under its new name.
    source.setName("new");
    source.setDescription("after");
    source.addEnumElement(state, 2, "HALT");
    source.addEnumElement(state, 2, "AGAIN");  // present: the entry is not touched
    // Of the two elements, value 1 gets a new symbol and value 2 is removed again, so the entry
    // ends up with RUNNING alone.
    source.renameEnumElement(state, 1, "RUNNING");
    source.removeEnumElement(state, 2);
    // An added field comes without the elements of the one it copies.
    source.addFieldLike("copy", "Copied", *source.fieldAt(state));
    EXPECT_EQ(fixture.entryText("old"), "none");
    EXPECT_EQ(
        fixture.entryText("new"),
        R"({"name":"new","fields":[{"name":"state","type":"uint","size":1,)"
        R"("enums":[{"value":1,"symbol":"RUNNING"}]},)"
        R"({"name":"copy","type":"uint","size":1,"description":"Copied"}],"evSrcId":0,"description":"after"})");

    // An entry deleted elsewhere is created again under the new name, now
    // with the copied field's elements.
    fixture.events().deleteEventSource("new");
    // Without an entry the new description stays in the source and does not bring the entry back.
    // The rename does: it builds one from the current state of the source, so unseen appears
    // there, and the entry gets the next id, 1.
    source.setDescription("unseen");
    EXPECT_EQ(fixture.entryText("new"), "none");
    source.setName("again");
    EXPECT_EQ(fixture.entryText("again"),
              R"({"name":"again","fields":[{"name":"state","type":"uint","size":1,)"
              R"("enums":[{"value":1,"symbol":"RUNNING"}]},)"
              R"({"name":"copy","type":"uint","size":1,"description":"Copied",)"
              R"("enums":[{"value":1,"symbol":"RUNNING"}]}],"evSrcId":1,"description":"unseen"})");
}

TEST(OpalEventSource, EnumerationChangesNeedTheFieldInTheEntry) {
    OpalTraceFixture fixture;
    loom::EventSourceBase source("src", "");
    const uint32_t field = source.addField("mode", "", kEnum, 1, 0);
    source.addEnumElement(field, 5, "FIVE");
    source.attachOpalInstance(&fixture.instance);
    // Empties the field list of the entry alone. The source still has mode, so the calls below
    // find the field there and fail only when they look for it in the entry.
    fixture.events().enhanceEventSource("src").info.fields.clear();
    // The cases share one source and run in this order, so the checks after the loop see what all
    // three calls left behind: SIX was added, and FIVE is neither renamed nor removed.
    const struct {
        const char* operation;
        std::function<bool()> call;
    } cases[] = {
        {"addEnumElement", [&] { return source.addEnumElement(field, 6, "SIX"); }},
        {"renameEnumElement", [&] { return source.renameEnumElement(field, 5, "V"); }},
        {"removeEnumElement", [&] { return source.removeEnumElement(field, 5); }},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // This failure is not fatal, so the remaining operations are still tried.
            ADD_FAILURE() << c.operation << " succeeded";
        } catch (const opal::r0main::OpalInternalError& failure) {
            // The message starts with the name of the operation, so one table entry provides both
            // the call and the expected text.
            EXPECT_EQ(failure.getMessage(), std::string(c.operation) + "(): Field mode not found");
        }
    }
    // The insertion came before the failure; rename and remove changed nothing.
    const loom::LOOMEventFieldType& type = *source.fieldAt(field);
    ASSERT_EQ(type.getNumberOfEnumElements(), 2u);
    EXPECT_STREQ(type.getEnumName(5), "FIVE");
    EXPECT_STREQ(type.getEnumName(6), "SIX");
    // Out of range: false, before the entry is looked at.
    EXPECT_FALSE(source.addEnumElement(7, 1, "X"));
}

}  // namespace
