// The builder's add-ons, the resources it describes with their delegates,
// fields and tags, the instance properties it sets, and its destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "tests/opal/builder/builder_test_support.h"

namespace {

using namespace opal_builder_test;

// A component whose registers all read as their rscId + 0x100.
struct RegisterFile {
    static OpalErrorCode read(void*, const ResourceInfo& info, ResourceReadResult& result) {
        // One word per register, made from its id so that a value shows which resource was read:
        // register 1 gives 257.
        result.data.push_back(info.rscId + 0x100);
        return E_ok;
    }
    // Accepts the write and drops the value; the tests only look at which component the delegate
    // is bound to.
    static OpalErrorCode write(void*, const ResourceInfo&, const ResourceWriteValue&) { return E_ok; }
};

// Add-ons other than the event one appear on the first call of their getter, and later calls
// return the same object. The function decoder is asked before and after to show that the getter
// registers the functions.
TEST(InstanceBuilder, CreatesEachAddonOnceAttachedToTheInstance) {
    BuilderFixture fixture;
    EXPECT_EQ(&getBuilder(fixture.target), &fixture.builder);

    // The event add-on exists from the start and serves the instance's
    // event buffers.
    OpalInstanceEvent* events = fixture.builder.getInstanceEvent();
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(fixture.target.instanceEvent, events);
    EXPECT_EQ(fixture.builder.getInstanceEvent(), events);
    // Must come before the breakpoint add-on is made, because that one adds the source
    // OPAL_BREAKPOINT_HIT and the list would no longer be empty.
    EXPECT_EQ(fixture.call("event_getEventSources").text, "[]");

    EXPECT_FALSE(fixture.target.functionDecoder.hasFunction("resource_getList"));
    OpalInstanceResource* resources = fixture.builder.getInstanceResource();
    EXPECT_EQ(fixture.builder.getInstanceResource(), resources);
    EXPECT_TRUE(fixture.target.functionDecoder.hasFunction("resource_getList"));

    // The breakpoint add-on comes bound to the event add-on, with the
    // builder's routing as its delegates.
    EXPECT_FALSE(fixture.target.functionDecoder.hasFunction("breakpoint_set"));
    OpalInstanceBreakpoint* breakpoints = fixture.builder.getInstanceBreakpoint();
    EXPECT_EQ(fixture.builder.getInstanceBreakpoint(), breakpoints);
    EXPECT_TRUE(fixture.target.functionDecoder.hasFunction("breakpoint_set"));
    EXPECT_TRUE(events->hasEventSource("OPAL_BREAKPOINT_HIT"));
    // No fallback has been set, so a code breakpoint reaches the builder's default, which answers
    // E_not_implemented. The add-on keeps that code and adds its own message.
    EXPECT_EQ(fixture.call("breakpoint_set", "{type:'code',address:0,spaceId:0}").text,
              "E_not_implemented: Fail to set the breakpoint");
}

// The add calls run inside the table's initializer, in row order, so the rows get the rscIds 0 to
// 5. Moving a row changes the ids in the expected texts.
TEST(InstanceBuilder, AddOperationsDescribeTheirResources) {
    BuilderFixture fixture;
    OpalInstanceBuilder& builder = fixture.builder;
    // Opened before the table, since adding a resource without a group throws.
    builder.beginResourceGroup("Core", "Core registers");
    const struct {
        // Points to the builder's stored entry and is read only after all six resources exist, so
        // it depends on entries keeping their place while others are added.
        ResourceEntry* entry;
        const char* described;
    } cases[] = {
        {builder.addParameter("depth", 16, "FIFO depth"),
         R"({"rscId":0,"name":"depth","cname":"depth","description":"FIFO depth","bitWidth":16,"parameterInfo":{}})"},
        {builder.addStringParameter("label", "Label"),
         R"({"rscId":1,"name":"label","cname":"label","description":"Label","bitWidth":0,"type":"string",)"
         R"("parameterInfo":{}})"},
        {builder.addRegister("CTRL", 32, "Control").info,
         R"({"rscId":2,"name":"CTRL","cname":"CTRL","description":"Control","bitWidth":32,"registerInfo":{}})"},
        {builder.addRegister("STAT", 32, "Status", 0x4, 0).info,
         R"({"rscId":3,"name":"STAT","cname":"STAT","description":"Status","bitWidth":32,)"
         R"("registerInfo":{"canonicalRn":0,"addressOffset":4}})"},
        {builder.addStringRegister("ID", "Identity").info,
         R"({"rscId":4,"name":"ID","cname":"ID","description":"Identity","bitWidth":0,"type":"string",)"
         R"("registerInfo":{}})"},
        {builder.addNoValueRegister("GAP", "Separator", "---").info,
         R"({"rscId":5,"name":"GAP","cname":"GAP","description":"Separator","format":"---","bitWidth":0,)"
         R"("type":"noValue","registerInfo":{}})"},
    };
    // STAT shows that a canonicalRn of 0 counts as given: it is written out, while CTRL, added
    // without offset or number, has an empty registerInfo.
    for (const auto& c : cases) EXPECT_EQ(resourceText(*c.entry), c.described);
    EXPECT_EQ(fixture.builder.getInstanceResource()->groups().at(0).resourceList,
              (std::vector<uint64_t>{0, 1, 2, 3, 4, 5}));

    // The tag goes to the stored entry by rscId, so it also reaches a resource that was described
    // before.
    builder.setTag(3, "status");
    EXPECT_EQ(resourceText(*builder.getInstanceResource()->getResourceInfo(3)),
              R"({"rscId":3,"name":"STAT","cname":"STAT","description":"Status","bitWidth":32,)"
              R"("tags":{"status":true},"registerInfo":{"canonicalRn":0,"addressOffset":4}})");
}

// A resource takes the default delegates in force when it is added; changing the defaults later
// leaves it alone. EARLY therefore stays not implemented and LATE reads from the component.
TEST(InstanceBuilder, ResourcesKeepTheDefaultDelegatesOfTheirMoment) {
    BuilderFixture fixture;
    RegisterFile component;
    OpalInstanceBuilder& builder = fixture.builder;
    builder.beginResourceGroup("g", "");
    builder.addRegister("EARLY", 32, "");
    builder.setDefaultReadDelegate(&component, &RegisterFile::read);
    builder.setDefaultWriteDelegate(&component, &RegisterFile::write);
    builder.addRegister("LATE", 32, "");

    // The failed read doesn't stop the other one. Its place in data is filled with 0, LATE gives 1
    // + 0x100 = 257, and the error list carries the code.
    EXPECT_EQ(fixture.call("resource_read", "{rscIds:[0,1]}").text,
              R"({"data":[0,257],"error":[0,)" + std::to_string(E_not_implemented) + "]}");
    EXPECT_EQ(builder.getInstanceResource()->getResourceInfo(0)->writeDelegate.object(), nullptr);
    EXPECT_EQ(builder.getInstanceResource()->getResourceInfo(1)->writeDelegate.object(), &component);
}

// A field copies its register's rwMode and delegates at the moment it is added. EN comes before
// the mode is set and has none; MODE comes after and has "rw".
TEST(InstanceBuilder, FieldsTakeTheirRegistersStateWhenAdded) {
    BuilderFixture fixture;
    RegisterFile component;
    OpalInstanceBuilder& builder = fixture.builder;
    builder.beginResourceGroup("g", "");
    builder.setDefaultReadDelegate(&component, &RegisterFile::read);
    RegisterHandle reg = builder.addRegister("CTRL", 32, "Control");
    // Puts the default back to not implemented, so that a field wrongly taking the current default
    // would fail the read at the end.
    builder.setDefaultReadDelegate(nullptr,
                                   &notImplementedDelegate<const ResourceInfo&, ResourceReadResult&>);
    FieldHandle before = reg.addField("EN", 0, 1, "Enable");
    reg.info->rwMode = "rw";
    // A logical field has a width but no position, so its registerInfo has no lsbOffset, unlike EN
    // at bit 0.
    FieldHandle after = reg.addLogicalField("MODE", 3, "Mode");

    EXPECT_EQ(resourceText(*before.info),
              R"({"rscId":1,"name":"EN","cname":"EN","description":"Enable","bitWidth":1,"parentRscId":0,)"
              R"("registerInfo":{"lsbOffset":0}})");
    EXPECT_EQ(resourceText(*after.info),
              R"({"rscId":2,"name":"MODE","cname":"MODE","description":"Mode","bitWidth":3,"rwMode":"rw",)"
              R"("parentRscId":0,"registerInfo":{}})");
    EXPECT_EQ(after.parent.info, reg.info);
    // Fields read through the register's delegate, not the current default.
    EXPECT_EQ(fixture.call("resource_read", "{rscIds:[1,2]}").text, R"({"data":[257,258]})");
}

// Handles hold plain pointers into the resource store, so entries must not move as it grows. A
// store that relocated them would leave the first handle dangling.
TEST(InstanceBuilder, AHandleStaysValidWhileManyResourcesAreAdded) {
    BuilderFixture fixture;
    OpalInstanceBuilder& builder = fixture.builder;
    builder.beginResourceGroup("g", "");
    RegisterHandle first = builder.addRegister("FIRST", 32, "");
    for (int i = 0; i < 2000; ++i) builder.addRegister("R" + std::to_string(i), 32, "");
    first.info->rwMode = "r";
    first.info->type = "numericSigned";
    // The field is the 2002nd resource, rscId 2001. It takes "r" from its parent, which shows that
    // the edit made through the old handle reached the stored entry.
    first.addField("LOW", 0, 16, "");
    const ResourceEntry* stored = builder.getInstanceResource()->getResourceInfo(0);
    EXPECT_EQ(stored, first.info);
    EXPECT_EQ(stored->rwMode, "r");
    EXPECT_EQ(builder.getInstanceResource()->getResourceInfo(2001)->rwMode, "r");
}

TEST(InstanceBuilder, AResourceNeedsAGroup) {
    BuilderFixture fixture;
    try {
        fixture.builder.addRegister("CTRL", 32, "");
        FAIL() << "a register without a group was accepted";
    } catch (const OpalInternalError& failure) {
        // The error comes from the resource add-on and passes through the builder unchanged, so it
        // names the add-on's functions rather than the builder's.
        EXPECT_EQ(failure.getMessage(),
                  "Please call OpalInstanceResource::beginResourceGroup() before calling addResource(). All "
                  "resources must be in (at least one) resource group.");
    }
    // The add-on made for the call stays.
    EXPECT_TRUE(fixture.target.functionDecoder.hasFunction("resource_getList"));
}

// The setters write instance properties, each under its own key, and a second call replaces the
// first text.
TEST(InstanceBuilder, SchemePropertiesKeepTheLastText) {
    BuilderFixture fixture;
    fixture.builder.setMemoryCanonicalMsnScheme("first");
    fixture.builder.setMemoryCanonicalMsnScheme("second");
    fixture.builder.setRegisterCanonicalRnScheme("dwarf");
    EXPECT_EQ(fixture.target.properties.at("memory.canonicalMsnScheme").getAsString(), "second");
    EXPECT_EQ(fixture.target.properties.at("register.canonicalRnScheme").getAsString(), "dwarf");
}

TEST(InstanceBuilder, DestructionDropsPendingEventsAndTheAddons) {
    // Declared ahead of the instance and the builder so that it outlives both; the builder holds a
    // pointer to it while the event is pending.
    RegisterAccessEmitter emitter;
    OpalInstance instance(nullptr, "", 0);
    {
        // A local builder in its own block, so that it is destroyed while the instance still
        // exists and can be looked at afterwards.
        OpalInstanceBuilder builder(&instance);
        builder.beginResourceGroup("g", "");
        builder.beginRegisterReadEvent("REG_READ", &emitter);
        builder.addRegister("CTRL", 32, "");
        EXPECT_EQ(instance.instanceEvent, builder.getInstanceEvent());
    }
    // Never finalized: the emitter got no source.
    EXPECT_EQ(emitter.evSrcId, ~uint64_t{0});
    // The event add-on goes with the builder, so the instance's pointer to it must be cleared or
    // it would dangle.
    EXPECT_EQ(instance.instanceEvent, nullptr);
}

// Passing means that teardown finishes with a stream still open; nothing is checked after the last
// call.
TEST(InstanceBuilder, AnInstanceTearsDownItsBuilderWithStreamsOpen) {
    BuilderFixture fixture;
    // Creates the breakpoint add-on and with it the hit event source. It is the first source on
    // this instance, hence evSrcId 0 below.
    fixture.builder.getInstanceBreakpoint();
    const Answer source = fixture.call("event_getEventSource", "{name:'OPAL_BREAKPOINT_HIT'}");
    ASSERT_EQ(source.code, E_ok) << source.text;
    const std::string create =
        "{evSrcId:0,ecInstId:" + std::to_string(fixture.client.getInstId()) + ",ecFunc:'ec_hit'}";
    const Answer stream = fixture.call("eventStream_create", create);
    EXPECT_EQ(stream.code, E_ok) << stream.text;
    // The fixture's end destroys the instance with the hit stream enabled.
}

}  // namespace
