// The host bridge: its factory entry, the back-end it chooses, the "state"
// table and its warnings, frames to the back-end, the missing-device
// warning and the debug register.
#include <gtest/gtest.h>

#include <cstring>

#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"
#include "net/bridge/host_bridge_factory.h"
#include "net/bridge/host_bridge_qedi.h"
#include "net/tun/vep_tun.h"
#include "net/usernet/user_net.h"
#include "tests/net/bridge/bridge_fixture.h"

namespace bridge_test {
namespace {

using Texts = std::vector<std::string>;

// The parameter ids equal their positions in the table, and the order of the rows below is part of
// what is checked.
TEST(HostBridgeFactory, OneEntryWithTheFiveParameters) {
    loom::ComponentFactory* factory = makeHostBridgeComponentFactory();
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    const loom::ComponentInstanceInfo& entry = *factory->getEntry(0);
    EXPECT_EQ(entry.instancePath, "");
    EXPECT_STREQ(entry.targetInfo->targetName, "HostBridge");
    EXPECT_STREQ(entry.targetInfo->version, "unreleased");
    EXPECT_STREQ(entry.targetInfo->description, "Host Socket Interface Component");
    EXPECT_STREQ(entry.targetInfo->classification, "Peripheral");
    struct Row {
        const char* name;
        uint32_t type;
        int64_t maximum;
        const char* defaultText;
        const char* description;
    };
    const Row rows[] = {
        {"interfaceName", quorix::QEDI_PARAM_STRING, 0, "", "Host Interface"},
        {"userNetworking", quorix::QEDI_PARAM_BOOL, 1, "", "Enable user-mode networking"},
        {"userNetSubnet", quorix::QEDI_PARAM_STRING, 0, "172.20.51.0/24",
         "Virtual subnet for user-mode networking"},
        {"userNetPorts", quorix::QEDI_PARAM_STRING, 0, "",
         "Listening ports to expose in user-mode networking"},
        {"userNetOptions", quorix::QEDI_PARAM_STRING, 0, "",
         "Control options for UserNet TCP/IP (for internal use only, please do not use)"},
    };
    // This must stop the test on a mismatch, because the loop runs to the entry's own count and
    // would otherwise index past the rows.
    ASSERT_EQ(entry.parameterCount, std::size(rows));
    for (uint32_t i = 0; i < entry.parameterCount; ++i) {
        const quorix::QEDIParameterInfo_t& p = entry.parameterInfos[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(p.id, i);
        EXPECT_STREQ(p.name, rows[i].name);
        EXPECT_EQ(p.dataType, rows[i].type);
        EXPECT_EQ(p.maxValue, rows[i].maximum);
        EXPECT_EQ(p.defaultValue, 0);
        EXPECT_STREQ(p.defaultString, rows[i].defaultText);
        EXPECT_STREQ(p.description, rows[i].description);
    }
    // The entry and its parameter records are reached through the factory's pointers, so the
    // release comes after the last check.
    factory->release();
}

// The name in the debug map is the instance path without its first part and with the colon turned
// into a dot: "top.board:hostbridge" becomes "board.hostbridge", and "top:board" becomes "board".
// A child with a parent registers in the parent's map and leaves its own empty, and it must take
// its entry out again when destroyed.
TEST(HostBridgeFactory, RegistersTheDebugInterfaceThroughTheParentWhenGiven) {
    zrk_test::FakeScheduler scheduler;
    HostBridgeComponent parent("top:board", zrk_test::FakeScheduler::context(), {});
    loom::ComponentFactory* factory = makeHostBridgeComponentFactory(&parent);
    std::unique_ptr<loom::ComponentBase> child(
        factory->instantiate("top.board:hostbridge", zrk_test::FakeScheduler::context(), {}));
    // The child is used after this release, so it must not depend on the factory staying alive.
    factory->release();
    EXPECT_EQ(parent.debugInterfaces().count("board.hostbridge"), 1u);
    EXPECT_EQ(parent.debugInterfaces().count("board"), 1u) << "the parent's own, without a parent";
    EXPECT_TRUE(static_cast<HostBridgeComponent&>(*child).debugInterfaces().empty());
    child.reset();
    EXPECT_EQ(parent.debugInterfaces().count("board.hostbridge"), 0u);
}

TEST(HostBridgeBackEnd, ChosenOnceFromTheParameters) {
    zrk_test::FakeScheduler scheduler;
    // Builds a bridge from parameters alone. The back-end exists right after construction, with no
    // connector call needed to choose it.
    auto make = [](const loom::Params& params) {
        return std::make_unique<HostBridgeComponent>("top:hostbridge", zrk_test::FakeScheduler::context(),
                                                     params);
    };
    EXPECT_EQ(make({})->backend(), nullptr);
    // Both kinds of networking are asked for at once to show the precedence. Of the flags 0x1f the
    // user-mode back-end keeps 0x0f, since bit 4 (0x10) is dropped.
    auto user = make({{"userNetworking", "true"}, {"interfaceName", "tap0"}, {"offload", "0x1f"}});
    auto* userNet = dynamic_cast<UserNet*>(user->backend());
    ASSERT_NE(userNet, nullptr) << "user-mode networking wins";
    EXPECT_EQ(userNet->offloadFlags(), 0xfu) << "without bit 4";
    // Without user-mode networking the interface name alone selects the TAP back-end, which takes
    // 0x4 unchanged.
    auto tap = make({{"interfaceName", "tap0"}, {"offload", "0x4"}});
    auto* tun = dynamic_cast<VEPTun*>(tap->backend());
    ASSERT_NE(tun, nullptr);
    EXPECT_EQ(tun->offloadFlags(), 4u);
    EXPECT_EQ(tun->interfaceName(), "tap0");
}

TEST(HostBridgeBackEnd, AFailedOpeningDeletesTheBackEnd) {
    BridgeUnderTest t(loom::Params{{"interfaceName", "tap9"}});
    // The scripted back-end is destroyed during configure, so its reference is used here and not
    // kept.
    t.script().openResult = false;
    t.messages.control.connector.configure({});
    EXPECT_EQ(t.bridge.backend(), nullptr);
    // A frame sent after the failure must be dropped without touching the deleted back-end, and
    // the address register then reads 0.
    t.controller.send(Frame(60));
    EXPECT_EQ(t.read(HostBridgeComponent::kTapAddress), 0u);
    EXPECT_EQ(t.takeWarnings(), Texts{}) << "silent: a device was configured";
}

// The reference from script() is not kept here either, since terminate destroys the object behind
// it.
TEST(HostBridgeBackEnd, TerminateDeletesTheBackEnd) {
    BridgeUnderTest t;
    t.script();
    t.messages.control.connector.terminate();
    EXPECT_EQ(t.bridge.backend(), nullptr);
}

TEST(HostBridgeFrames, GoToTheBackEndAndARefusalIsReportedWithItsSize) {
    BridgeUnderTest t;
    ScriptedBackend& backend = t.script();
    const Frame frame(60, 0xAB);
    t.controller.send(frame);
    // The scripted back-end records a frame before it answers, so the refused one still appears in
    // its list, while the single warning belongs to the refused frame with its 1514 bytes.
    backend.accept = false;
    t.controller.send(Frame(1514));
    EXPECT_EQ(backend.sent, (std::vector<Frame>{frame, Frame(1514)}));
    EXPECT_EQ(t.takeWarnings(), Texts{"hostbridge: Failed to send ethernet frame, size=1514"});
}

// The warning is given for the first frame only, after which the interface name reads as a single
// space. A worker read gives 0 and a worker write has no effect when there is no back-end. The
// last check covers the second frame, the read and the write together, as the first warning has
// already been taken.
TEST(HostBridgeFrames, WithoutADeviceTheFirstFrameWarnsOnce) {
    BridgeUnderTest t;
    t.controller.send(Frame(60));
    EXPECT_EQ(t.takeWarnings(), Texts{"hostbridge: No TAP device is specified"});
    EXPECT_EQ(t.bridge.interfaceName(), " ");
    t.controller.send(Frame(60));
    EXPECT_EQ(t.read(HostBridgeComponent::kWorker), 0u);
    t.write(HostBridgeComponent::kWorker, HostBridgeComponent::kWorkerRunning);
    EXPECT_EQ(t.takeWarnings(), Texts{});
}

TEST(HostBridgeFrames, UserNetworkingQueuesFramesSilently) {
    BridgeUnderTest t(loom::Params{{"userNetworking", "1"}});
    t.controller.send(Frame(60));
    // A write position other than 0 shows that the frame reached the back-end's ring. The cast
    // relies on the userNetworking parameter having selected this type.
    EXPECT_NE(static_cast<UserNet*>(t.bridge.backend())->inboundRing().writePosition(), 0u);
    EXPECT_EQ(t.read(HostBridgeComponent::kTapAddress), 0u);
    EXPECT_EQ(t.takeWarnings(), Texts{});
}

// One "state" exchange: "setValue" of each value in turn, then "getValue"
// when `reads`; the answer and the warnings it gives.
struct StateCase {
    const char* name;
    std::vector<unsigned long> values;
    // A read without a valid selection adds a warning of its own, so cases about settings alone
    // leave it out.
    bool reads;
    // The device address in the table takes 48 bits, so this needs a platform whose unsigned long
    // has 64.
    unsigned long answer;
    Texts warnings;
};

// State 1 is the worker, 2 the offload flags, 3 the header size and 4 the device address. In the
// case {3, 10, 3} the 10 is refused but still ends the selection, so the last 3 selects again and
// the read gives 12. Had the selection survived, the last 3 would have been a second refused
// setting with a second warning.
TEST(HostBridgeState, TheTableOfStates) {
    const StateCase cases[] = {
        {"an invalid selection", {5}, false, 0, {"hostbridge: Specify invalid state #5"}},
        {"a read without selection", {}, true, 0, {"hostbridge: Retrieve invalid state #0"}},
        {"the invalid selection selected nothing",
         {0},
         true,
         0,
         {"hostbridge: Specify invalid state #0", "hostbridge: Retrieve invalid state #0"}},
        {"the worker stopped", {1}, true, 1, {}},
        {"the offload flags", {2}, true, 6, {}},
        {"the header size", {3}, true, 12, {}},
        {"the device address", {4}, true, 0x665544332211, {}},
        {"a worker setting other than 1 and 2", {1, 3}, false, 0, {"hostbridge: Ignore setting on state #1"}},
        {"the header size is not set", {3, 10}, false, 0, {"hostbridge: Ignore setting on state #3"}},
        {"the address is not set", {4, 10}, false, 0, {"hostbridge: Ignore setting on state #4"}},
        {"a setting clears the selection", {3, 10, 3}, true, 12, {"hostbridge: Ignore setting on state #3"}},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A selection outlives a single call, so a bridge shared between cases would carry it from
        // one to the next.
        BridgeUnderTest t;
        // The 6 is the offload value that the state 2 case reads back.
        t.script(6);
        for (unsigned long value : c.values) t.controller.state.connector.setValue(value);
        if (c.reads) {
            EXPECT_EQ(t.controller.state.connector.getValue(), c.answer);
        }
        EXPECT_EQ(t.takeWarnings(), c.warnings);
    }
}

// The state reads 2 while the worker runs and 1 while it is stopped. This differs from the 0 that
// a bridge without a back-end gives.
TEST(HostBridgeState, TheWorkerStartsAndStopsThroughState1) {
    BridgeUnderTest t;
    ScriptedBackend& backend = t.script();
    t.write(HostBridgeComponent::kWorker, HostBridgeComponent::kWorkerRunning);
    EXPECT_TRUE(backend.workerRunning());
    EXPECT_EQ(t.read(HostBridgeComponent::kWorker), 2u);
    t.write(HostBridgeComponent::kWorker, HostBridgeComponent::kWorkerStopped);
    EXPECT_FALSE(backend.workerRunning());
    EXPECT_EQ(t.read(HostBridgeComponent::kWorker), 1u);
}

// Writing 6 over 6 must not reach the back-end, while 6 to 1 makes exactly one call, and the read
// then returns the new value.
TEST(HostBridgeState, OffloadFlagsChangeOnlyWhenTheyDiffer) {
    BridgeUnderTest t;
    ScriptedBackend& backend = t.script(6);
    t.write(HostBridgeComponent::kOffload, 6);
    EXPECT_TRUE(backend.calls.empty());
    t.write(HostBridgeComponent::kOffload, 1);
    EXPECT_EQ(backend.calls, Texts{"setOffload 1"});
    EXPECT_EQ(t.read(HostBridgeComponent::kOffload), 1u);
}

// The userNetworking parameter decides between the fixed text and the port list, whatever back-end
// is present: the scripted one gives its ports in the last case but not in the second. The read
// returns 0 in all four cases, so the fixed text is an answer and not an error.
TEST(HostBridgeDebug, TheActualPortsRegisterHasThreeTexts) {
    struct Case {
        loom::Params params;
        bool backend;
        const char* text;
    } cases[] = {
        {{}, false, "Only valid for user-mode networking"},
        {{}, true, "Only valid for user-mode networking"},
        {{{"userNetworking", "true"}}, false, ""},
        {{{"userNetworking", "true"}}, true, "8080->80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BridgeUnderTest t(c.params);
        if (c.backend) {
            t.script();
        } else {
            t.messages.control.connector.init();
        }
        HostBridgeComponentQEDI& qedi = t.bridge.debugInterface();
        EXPECT_EQ(qedi.registerName(0), "actualUserNetPorts");
        // Starting from a text that no case expects shows that the empty answer was really
        // written.
        std::string text = "unchanged";
        EXPECT_EQ(qedi.RegisterReadString(0, text, false), 0u);
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
}  // namespace bridge_test
