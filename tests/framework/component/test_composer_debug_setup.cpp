// The debug set-up that every generated type runs in "configure" and its
// tear-down in "terminate", with a test maker building plain debug-interface
// bases as adapters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adapter_maker_fixture.h"
#include "component_test_support.h"
#include "debug/core/qedi_register_records.h"
#include "framework/component/debug_parameter_functions.h"
#include "tests/debug/qedi/fake_debugger_callback.h"
#include "tests/debug/qedi/fake_system_component.h"
#include "tests/debug/qedi/register_table_fixture.h"

namespace component_test {

using regtest::groupNames;
namespace {

using setup_test::TestAdapter;

quorix::QEDIParameterInfo_t parameterInfo(uint32_t id, const char* name) {
    quorix::QEDIParameterInfo_t info;
    info.id = id;
    std::strncpy(info.name, name, sizeof(info.name) - 1);
    info.dataType = quorix::QEDI_PARAM_INT;
    return info;
}

// A generated-style component with two integer parameters, reporting its
// debug interfaces through "populateQEDIMap" as the generated layout does.
class SetupComponent : public LoomComposerComponent {
public:
    // The engine may be shared by a whole tree of these components; children made by addChild
    // receive their parent's engine.
    SetupComponent(const std::string& qualifiedName, loom::SimulationEngine* engine)
        : LoomComposerComponent(qualifiedName.c_str(), engine, {}, nullptr) {
        // Without this binding a call on the control port's populateQEDIMap would not reach the
        // component, and `reported` would see no entries.
        loom::bindBehaviour<&SetupComponent::populateSubtreeQEDIMap>(controlPort().connector.populateQEDIMap,
                                                                     this);
        // Static, because the component keeps only a pointer to the vector: it must outlive every
        // SetupComponent, and all of them share the one description.
        static const std::vector<quorix::QEDIParameterInfo_t> described = {
            parameterInfo(0x10000000, "first"), parameterInfo(0x10000001, "second")};
        parameterDescriptions_ = &described;
    }

    // Returns the child so that a test can chain its set-up. The child is not set up here, which
    // lets a test leave one without an adapter.
    SetupComponent& addChild(const std::string& name) {
        auto* child = new SetupComponent(childInstanceName(name), simulationEngine());
        addChildComponent(child);
        return *child;
    }
    // parameterFunctionsOf hands the adapter's side access to the four parameter_ functions below,
    // which is how parameter requests end up in this object.
    void setUp() { setUpDebugInterface("SetupType", loom::parameterFunctionsOf(this)); }
    // Gives null both when there is no adapter and when the adapter is of another type than the
    // one the test maker builds.
    TestAdapter* adapter() const { return dynamic_cast<TestAdapter*>(debugInterface()); }
    // What "populateQEDIMap" adds to `map` under `prefix`.
    loom::InterfaceMap reported(const std::string& prefix, loom::InterfaceMap map = {}) {
        // The map was taken by value, so entries a test passes in are extended in a copy, which is
        // returned.
        controlPort().connector.populateQEDIMap(map, prefix);
        return map;
    }

    // Returns 0 for success and 1 for refusal. Only 0x10000001 is served; 0x10000000 is described
    // in the constructor yet refused, so tests can tell a listed parameter from a readable one.
    uint32_t parameter_read_func(uint32_t id, uint64_t* value) {
        if (id != 0x10000001) return 1;
        *value = second;
        return 0;
    }
    uint32_t parameter_read_string_func(uint32_t, std::string&) { return 1; }
    uint32_t parameter_write_func(uint32_t id, const uint64_t* value) {
        if (id != 0x10000001) return 1;
        second = *value;
        return 0;
    }
    uint32_t parameter_write_string_func(uint32_t, const std::string&) { return 1; }

    // Starts at 5 so that the 9 written and the 12 read back in the parameter test cannot be
    // mistaken for the initial value.
    uint64_t second = 5;
};

// The length is capped at 16 bytes, so a register value without a terminating zero is not read
// beyond that.
std::string readTextRegister(quorix::QEDI& adapter, uint32_t id) {
    quorix::QEDIRegisterValue_t value;
    value.registerId = id;
    uint32_t done = 0;
    EXPECT_EQ(adapter.QEDIRegisterRead(1, &value, &done, 0), quorix::QEDI_RET_OK);
    return std::string(reinterpret_cast<const char*>(value.bytes),
                       strnlen(reinterpret_cast<const char*>(value.bytes), 16));
}

class ComposerDebugSetup : public ::testing::Test {
protected:
    // The engine must know the system component before any set-up runs, because the adapter is
    // handed it when it is made.
    ComposerDebugSetup() { engine.systemComponent = &system; }

    qedi_test::FakeSystemComponent system;
    TestEngine engine;
};

// No ScopedTestAdapterMaker exists here, so set-up finds no maker. The component must stay usable
// all the same: it reports no entry, and the tear-down has to accept that there is no adapter.
TEST_F(ComposerDebugSetup, WithoutAnAdapterMakerNothingIsSetUp) {
    SetupComponent component("top:gen", &engine);
    component.setUp();
    EXPECT_EQ(component.debugInterface(), nullptr);
    EXPECT_TRUE(component.reported("top.").empty());
    component.tearDownDebugInterface();
}

TEST_F(ComposerDebugSetup, TheAdapterIsMadeForTheTypeAndEnteredUnderTheInstanceName) {
    setup_test::ScopedTestAdapterMaker maker;
    SetupComponent component("top:gen", &engine);
    component.setUp();
    TestAdapter* adapter = component.adapter();
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->typeName, "SetupType");
    // Only the last part of "top:gen" names the adapter. The map key is the caller's prefix plus
    // that name, "top." + "gen", so the path above the component comes from the caller.
    EXPECT_EQ(adapter->getInstanceName(), "gen");
    EXPECT_EQ(adapter->systemComponent, &system);
    EXPECT_EQ(component.reported("top."), (loom::InterfaceMap{{"top.gen", adapter}}));
}

TEST_F(ComposerDebugSetup, TheExtendedTargetFeatureRegisterReadsEmptyAndRefusesWrites) {
    setup_test::ScopedTestAdapterMaker maker;
    SetupComponent component("top:gen", &engine);
    component.setUp();
    TestAdapter& adapter = *component.adapter();
    EXPECT_EQ(groupNames(adapter), (std::vector<std::string>{"ExtendedTargetFeatureRegisterGroup"}));

    quorix::QEDIRegisterInfo_t info;
    uint32_t count = 0;
    ASSERT_EQ(adapter.QEDIGetRegisterMap(0, 0, 1, &count, &info), quorix::QEDI_RET_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(info.name, "ETFR");
    EXPECT_STREQ(info.description, "Extended Target Features");
    EXPECT_EQ(info.registerId, 0u);
    // A width of 0 goes with the string display: the register holds text of no fixed size.
    EXPECT_EQ(info.bitsWide, 0u);
    EXPECT_EQ(info.display, quorix::QEDI_DISPLAY_STRING);
    EXPECT_EQ(readTextRegister(adapter, 0), "");

    quorix::QEDIRegisterValue_t written;
    // Five bytes take in the terminating zero, so the value offered is a complete string and not
    // refused for lacking an end.
    std::memcpy(written.bytes, "text", 5);
    uint32_t done = 0;
    // Refusal is checked in three ways: the return code, a count of 0 registers written, and a
    // second read that still gives the empty text.
    EXPECT_NE(adapter.QEDIRegisterWrite(1, &written, &done, 0), quorix::QEDI_RET_OK);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(readTextRegister(adapter, 0), "");
}

TEST_F(ComposerDebugSetup, ParametersReachTheComponentsParameterFunctions) {
    setup_test::ScopedTestAdapterMaker maker;
    SetupComponent component("top:gen", &engine);
    component.setUp();
    TestAdapter& adapter = *component.adapter();

    quorix::QEDIParameterInfo_t infos[4];
    uint32_t count = 0;
    // There is room for four records but only two are described, so the count proves that the
    // terminating record is not reported as a parameter.
    ASSERT_EQ(adapter.QEDIGetParameters(0, 4, &count, infos), quorix::QEDI_RET_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(infos[1].id, 0x10000001u);

    quorix::QEDIParameterValue_t value;
    value.parameterId = 0x10000001;
    value.dataType = quorix::QEDI_PARAM_INT;
    value.intValue = 9;
    quorix::QEDIFactoryErrorMessage_t error;
    EXPECT_EQ(adapter.QEDISetParameters(1, &value, &error), quorix::QEDI_RET_OK);
    // The write went from the adapter through the parameter functions to parameter_write_func,
    // which stored it in the component.
    EXPECT_EQ(component.second, 9u);
    component.second = 12;
    // Cleared so that the 12 checked below can only come from the read, not from what the
    // structure held before.
    value.intValue = 0;
    EXPECT_EQ(adapter.QEDIGetParameterValues(1, &count, &value), quorix::QEDI_RET_OK);
    EXPECT_EQ(value.intValue, 12);

    // The component refuses the other id; the terminating record (id 0) answers nothing.
    for (uint32_t refused : {0x10000000u, 0u}) {
        value.parameterId = refused;
        EXPECT_NE(adapter.QEDIGetParameterValues(1, &count, &value), quorix::QEDI_RET_OK) << refused;
    }
}

TEST_F(ComposerDebugSetup, TheComponentsDebugProtocolPortReachesTheAdapter) {
    setup_test::ScopedTestAdapterMaker maker;
    system.implement({"getExecMode"});  // stopped: debuggers hear refreshes
    SetupComponent component("top:gen", &engine);
    component.setUp();
    qedi_test::FakeDebuggerCallback debugger;
    ASSERT_EQ(component.adapter()->QEDIXfaceAddCallback(&debugger,
                                                        qedi_test::flagsWith({quorix::kFlagRefresh}).data()),
              quorix::QEDI_RET_OK);
    // The call goes out through the component's debug protocol port. It reaches the debugger only
    // if set-up connected that port to the adapter, and the argument 7 must arrive unchanged.
    component.requestQEDIRefresh(7);
    EXPECT_EQ(debugger.lines(), (std::vector<std::string>{"refresh(7)"}));
}

TEST_F(ComposerDebugSetup, DirectChildrenWithAnAdapterAreImportedOnce) {
    setup_test::ScopedTestAdapterMaker maker;
    SetupComponent parent("top:parent", &engine);
    SetupComponent& first = parent.addChild("first");
    SetupComponent& grandchild = first.addChild("grandchild");
    // Set-up runs from the bottom up, because a component imports what its children report at that
    // moment. Were the parent set up first, it would find no adapters below it.
    grandchild.setUp();
    first.setUp();
    // This child is never set up, so it has no adapter and must appear neither in the map nor
    // among the register groups.
    parent.addChild("bare");
    parent.addChild("second").setUp();
    parent.setUp();
    // Children's entries under the name prefix; a key the caller's map has keeps its value.
    EXPECT_EQ(parent.reported("top.", {{"top.parent.second", nullptr}}),
              (loom::InterfaceMap{{"top.parent", parent.adapter()},
                                  {"top.parent.first", first.adapter()},
                                  {"top.parent.first.grandchild", grandchild.adapter()},
                                  {"top.parent.second", nullptr}}));
    // Four groups are expected: the parent's own, two under "first." because that child's adapter
    // already holds the grandchild's group beside its own, and one from "second". A grandchild
    // imported directly as well would add a fifth.
    EXPECT_EQ(groupNames(*parent.adapter()),
              (std::vector<std::string>{
                  "ExtendedTargetFeatureRegisterGroup", "first.ExtendedTargetFeatureRegisterGroup",
                  "first.ExtendedTargetFeatureRegisterGroup", "second.ExtendedTargetFeatureRegisterGroup"}));
}

// A second set-up enters what the children report then: a child set up
// anew in between is entered with its new adapter.
TEST_F(ComposerDebugSetup, ASecondSetUpEntersWhatTheChildrenReportThen) {
    setup_test::ScopedTestAdapterMaker maker;
    SetupComponent parent("top:parent", &engine);
    SetupComponent& child = parent.addChild("child");
    child.setUp();
    parent.setUp();
    // The child now has a different adapter from the one the parent entered before. The parent's
    // second set-up must replace its earlier entry rather than keep it.
    child.setUp();
    parent.setUp();
    EXPECT_EQ(parent.reported("top."),
              (loom::InterfaceMap{{"top.parent", parent.adapter()}, {"top.parent.child", child.adapter()}}));
}

TEST_F(ComposerDebugSetup, TearDownDeletesTheAdapterAndItsEntry) {
    setup_test::ScopedTestAdapterMaker maker;
    // The counter covers all living TestAdapters, so the test compares against the count at its
    // start instead of assuming zero.
    const int before = TestAdapter::alive;
    SetupComponent component("top:gen", &engine);
    component.setUp();
    EXPECT_EQ(TestAdapter::alive, before + 1);
    component.tearDownDebugInterface();
    EXPECT_EQ(TestAdapter::alive, before);
    EXPECT_EQ(component.debugInterface(), nullptr);
    EXPECT_TRUE(component.reported("").empty());
    component.requestQEDIRefresh(7);  // the port no longer leads anywhere
    // A second tear-down has nothing left to delete and must do no harm.
    component.tearDownDebugInterface();
}

TEST_F(ComposerDebugSetup, OnlyTheAdapterOfTheSetUpIsOwned) {
    setup_test::ScopedTestAdapterMaker maker;
    const int before = TestAdapter::alive;
    {
        SetupComponent component("top:gen", &engine);
        component.setUp();
        EXPECT_EQ(TestAdapter::alive, before + 1);
    }
    // Leaving the block destroys the component, which has to delete the adapter that its own
    // set-up made.
    EXPECT_EQ(TestAdapter::alive, before) << "destroyed without a tear-down";

    // This adapter lives on the stack and raises the count to before + 1. The tear-down must only
    // let go of it: deleting it would drop the count and destroy a local object a second time at
    // the end of the test.
    TestAdapter lent("lent", nullptr, nullptr);
    SetupComponent component("top:gen", &engine);
    component.setDebugInterface(&lent);
    component.tearDownDebugInterface();
    EXPECT_EQ(TestAdapter::alive, before + 1) << "an adapter set from outside is not deleted";
    EXPECT_EQ(component.debugInterface(), nullptr);
}

}  // namespace
}  // namespace component_test
