// The signal router under the composite scheme: its published ports, its
// debug adapter made in "configure" with the platform type as its one
// parameter, its entry in the map of debug interfaces, its properties and
// the debug-protocol behaviours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "debug/adapter/generated_adapter.h"
#include "debug/adapter/generated_adapter_maker.h"
#include "framework/protocol/loom_control_protocol.h"
#include "tests/platform/signal_router_fixture.h"

namespace {

using router_test::makeRouter;
using router_test::Router;

// The two lookups treat an unknown name differently: lookupPort gives null, while findPort also
// prints a message that names the port and the component. Index 127 is the last valid line of an
// interrupt array, so "IRQ0[128]" is the nearest name that must fail.
TEST(SignalRouterPorts, OutputsAndInputsArePublishedUnderTheirNames) {
    auto router = makeRouter();
    EXPECT_EQ(router->lookupPort("IRQ0[0]"), &router->IRQ0[0]);
    EXPECT_EQ(router->findPort("IRQ1[127]"), &router->IRQ1[127]);
    EXPECT_EQ(router->findPort("uart0_rx"), &router->inputs[0]);
    EXPECT_EQ(router->findPort("dmac_trig_out_req0"), &router->inputs[85]);
    // The inputs array and kRoutes share one order, so the port name at index i comes from row i
    // of the table. Moving a row without moving its port would make this loop fail at that index.
    for (size_t i = 0; i < std::size(router->inputs); ++i) {
        const char* name = ZRK_TQB2_Tessel_Z44_UVO_NMS::signal_router::kRoutes[i].input;
        EXPECT_EQ(router->lookupPort(name), &router->inputs[i]) << name;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(router->lookupPort("IRQ0[128]"), nullptr);
    // The comparison is against the last valid line, so an index past the end must not be pulled
    // back to 127.
    EXPECT_NE(router->findPort("IRQ0[128]"), &router->IRQ0[127]);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "findPort() failed for 'IRQ0[128]' in board.signal_router"),
              std::string::npos);
}

// Each test gets a fresh router and a control protocol joined to its "$control" port. The members
// are initialised in the order they are declared, so both exist when the constructor body connects
// them, and the protocol is destroyed before the router.
class SignalRouterControl : public ::testing::Test {
protected:
    SignalRouterControl() {
        // The maker has to be in place before a test drives configure, because that is the step in
        // which the adapter is made.
        glr::installDebugAdapterMaker();
        control.connectTo(router->findPort("$control"));
    }
    auto& drive() { return control.connector; }
    // Asks the router anew at each call, so the result follows configure and terminate. It is null
    // while the router has no debug interface, so a test must drive configure before it uses the
    // pointer.
    quorix::QEDI* adapter() { return dynamic_cast<quorix::QEDI*>(router->debugInterface()); }

    // Type 1 differs from the default 0, so a test can tell the constructed value from one that
    // was never set.
    std::unique_ptr<Router> router = makeRouter({{"platform_type", "1"}});
    loom::LOOMControlProtocol control;
};

// Takes the register's bytes up to the first zero as text. The scan stops at the size of the
// buffer, so a value that fills it without a terminator still gives a bounded string.
std::string readText(quorix::QEDI& adapter, uint32_t id) {
    quorix::QEDIRegisterValue_t value;
    value.registerId = id;
    uint32_t done = 0;
    EXPECT_EQ(adapter.QEDIRegisterRead(1, &value, &done, 0), quorix::QEDI_RET_OK);
    return std::string(reinterpret_cast<const char*>(value.bytes),
                       strnlen(reinterpret_cast<const char*>(value.bytes), sizeof(value.bytes)));
}

TEST_F(SignalRouterControl, ConfigureMakesTheAdapterOfTheSignalRouterRow) {
    // The map names type 3 although the router was built with 1, so a configure that read its map
    // would show in the type checked below.
    drive().configure({{"platform_type", "3"}});
    ASSERT_NE(adapter(), nullptr);
    quorix::QEDITargetFeatures_t features;
    ASSERT_EQ(adapter()->QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
    EXPECT_STREQ(features.featureName, "SignalRouter");
    EXPECT_STREQ(features.featureVersion, "unreleased");
    // This id is what ties the feature record to the register: the reads and the write below use
    // register 0 as well.
    EXPECT_EQ(features.extendedTargetFeatureRegisterId, 0u);
    // configure does not read its map: the type stays as constructed.
    EXPECT_EQ(router->platformType(), 1);

    quorix::QEDIRegisterInfo_t etfr;
    uint32_t count = 0;
    ASSERT_EQ(adapter()->QEDIGetRegisterMap(0, 0, 1, &count, &etfr), quorix::QEDI_RET_OK);
    EXPECT_STREQ(etfr.name, "ETFR");
    EXPECT_EQ(readText(*adapter(), 0), "");
    quorix::QEDIRegisterValue_t written;
    written.registerId = 0;
    // Five bytes take in the terminating zero, so a write that wrongly succeeded would read back
    // as exactly "text".
    std::memcpy(written.bytes, "text", 5);
    uint32_t done = 0;
    // A refused status alone does not show that the register was left alone, so the text is read
    // once more afterwards.
    EXPECT_NE(adapter()->QEDIRegisterWrite(1, &written, &done, 0), quorix::QEDI_RET_OK);
    EXPECT_EQ(readText(*adapter(), 0), "");
}

TEST_F(SignalRouterControl, TheAdapterReachesThePlatformTypeWithinItsRange) {
    drive().configure({});
    // There is room for two records, so a count of 1 shows that the list ends there and was not
    // cut short by the buffer.
    quorix::QEDIParameterInfo_t infos[2];
    uint32_t count = 0;
    ASSERT_EQ(adapter()->QEDIGetParameters(0, 2, &count, infos), quorix::QEDI_RET_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(infos[0].id, 0x1000005Cu);
    EXPECT_STREQ(infos[0].name, "platform_type");
    EXPECT_EQ(infos[0].minValue, 0);
    EXPECT_EQ(infos[0].maxValue, 3);

    quorix::QEDIParameterValue_t value;
    value.parameterId = 0x1000005C;
    value.dataType = quorix::QEDI_PARAM_INT;
    value.intValue = 2;
    quorix::QEDIFactoryErrorMessage_t error;
    EXPECT_EQ(adapter()->QEDISetParameters(1, &value, &error), quorix::QEDI_RET_OK);
    EXPECT_EQ(router->platformType(), 2);
    // This number needs 33 bits, and its low 32 bits alone would read as -1 in a signed integer.
    // Whole or cut down it lies outside 0 to 3, so the write is refused and the type stays 2.
    value.intValue = 0x1FFFFFFFF;
    EXPECT_NE(adapter()->QEDISetParameters(1, &value, &error), quorix::QEDI_RET_OK);
    EXPECT_EQ(router->platformType(), 2);
    // Clearing the value first makes sure that the 2 checked below was stored by the read and is
    // not left from the earlier write. The parameter id set above still selects the parameter.
    value.intValue = 0;
    EXPECT_EQ(adapter()->QEDIGetParameterValues(1, &count, &value), quorix::QEDI_RET_OK);
    EXPECT_EQ(value.intValue, 2);
}

// The key is the given prefix followed by the router's name: "" gives "signal_router" and "board."
// gives "board.signal_router". An entry already stored under that key wins over the router's own.
TEST_F(SignalRouterControl, TheMapHoldsTheRouterUnderItsNameUntilTerminate) {
    drive().configure({});
    quorix::CAInterface* own = router->debugInterface();
    loom::InterfaceMap map;
    drive().populateQEDIMap(map, "");
    EXPECT_EQ(map, (loom::InterfaceMap{{"signal_router", own}}));

    // This second adapter only supplies a pointer that differs from the router's own, so an
    // overwritten entry would be noticed.
    loom::GeneratedAdapter other(*loom::findGeneratedAdapterRow("SignalRouter"), nullptr, nullptr);
    quorix::CAInterface* held = &other;
    loom::InterfaceMap parents{{"board.signal_router", held}, {"board", held}};
    drive().populateQEDIMap(parents, "board.");
    EXPECT_EQ(parents, (loom::InterfaceMap{{"board.signal_router", held}, {"board", held}}));
    loom::InterfaceMap fresh;
    drive().populateQEDIMap(fresh, "board.");
    EXPECT_EQ(fresh, (loom::InterfaceMap{{"board.signal_router", own}}));

    drive().terminate();
    EXPECT_EQ(router->debugInterface(), nullptr);
    // A second terminate finds no adapter and must leave the pointer null.
    drive().terminate();
    EXPECT_EQ(router->debugInterface(), nullptr);
}

TEST_F(SignalRouterControl, PropertiesAndDebugProtocolBehaviours) {
    // An unknown key and a known key with no text both give "", so only the status tells
    // "no_such_key" (1) from "debugger_name" (OK).
    const struct {
        const char* key;
        const char* value;
        quorix::QEDIReturn_t status;
    } cases[] = {{"component_name", "SignalRouter", quorix::QEDI_RET_OK},
                 {"component_type", "Other", quorix::QEDI_RET_OK},
                 {"version", "unreleased", quorix::QEDI_RET_OK},
                 {"documentation_file", "doc/platform_components.html#signal_router", quorix::QEDI_RET_OK},
                 {"debugger_name", "", quorix::QEDI_RET_OK},
                 {"no_such_key", "", quorix::QEDIReturn_t(1)}};
    auto& debug = router->debugProtocolPort().connector;
    for (const auto& c : cases) {
        EXPECT_EQ(drive().getProperty(c.key), c.value) << c.key;
        // The old text must be replaced even when the lookup fails, so a caller never sees a value
        // left from an earlier query.
        std::string value = "stale";
        EXPECT_EQ(debug.GetProperty(c.key, value), c.status) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    EXPECT_EQ(drive().bypass("GetFeatures"), "");

    // Nothing below the router runs software: the load is refused.
    debug.LoadApplicationFile("image.elf");
    // The map starts with an entry because the router empties what it is given, where the top
    // component adds to it.
    loom::TextMap files{{"other", "x"}};
    debug.GetApplicationsAndCommandLineParams(files);
    EXPECT_EQ(files, loom::TextMap());
}

// Output could leave the router by its message behaviour, by standard output or by a call on an
// interrupt line. All three are watched from before configure until after terminate.
TEST_F(SignalRouterControl, TheLifecycleReportsNothingAndDrivesNoLine) {
    router_test::LineRecorder lines;
    lines.watchAll(*router);
    std::vector<std::string> messages;
    // Stores the texts through a pointer, so they can be checked in the test's own vector, and
    // ignores the integer that comes with each message.
    struct Receiver {
        std::vector<std::string>* to;
        void message(const std::string& text, int) { to->push_back(text); }
    } receiver{&messages};
    // The binding has to come before configure, or a message sent during that call would be
    // missed.
    loom::bindBehaviour<&Receiver::message>(control.connector.message, &receiver);
    testing::internal::CaptureStdout();
    drive().configure({});
    drive().init();
    drive().reset(1);
    drive().serializeState("board.signal_router", nullptr);
    drive().terminate();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(lines.log.empty());
    EXPECT_FALSE(router->errorsSeen());
}

}  // namespace
