// The bus master component: fast RAM permission, revocation on
// "busMapChanged", master reset counting, bus events and discovery, and the
// sized front ends over a failing access.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bus/topology/bus_map.h"
#include "tests/bus/channel/channel_fixture.h"
#include "tests/bus/fastram/fast_ram_fixture.h"
#include "tests/bus/master/master_fixture.h"

namespace qfx::testing {
namespace {

using LegacyMaster = MasterOnMemory<LegacyTransactionGeneratorFactory>;

// Adds up the channels of the read cache's address maps. A channel still waiting for its first
// answer is counted by pendingCount() instead.
std::size_t mappedReadChannels(ChannelBusMaster& bus) {
    std::size_t count = 0;
    for (const auto& map : bus.readCache.addressMaps()) count += map.second->channels().size();
    return count;
}

// --- fast RAM permission, decided once per process ---

struct PermissionCase {
    // Doubles as the trace text, so a failure names its case.
    const char* name;
    const char* configuration;  // null: the fast RAM is off
    const char* masterName;
    int expected;  // 1 permission, 2 disable message printed, 4 fast RAM held
};

// An "M" line permits a master whose name contains its text, case included: "cpu0" is found in
// "board:cpu0.bus" and "CPU0" is not. "ALL" permits "board:uart" as well. Without a match the fast
// RAM is still held, hence the 4, and the message appears only with the "T" line.
const PermissionCase kPermissionCases[] = {
    {"IdInName", "M cpu0\n", "board:cpu0.bus", 1 | 4},
    {"All", "M dma\nM ALL\n", "board:uart", 1 | 4},
    {"CaseSensitive", "M CPU0\n", "board:cpu0.bus", 4},
    {"NoMatchUntraced", "M dma\n", "board:cpu0.bus", 4},
    {"NoMatchTraced", "T\nM dma\n", "board:cpu0.bus", 2 | 4},
    {"FastRamOff", nullptr, "board:cpu0.bus", 0},
};

TEST(BusMasterFastRam, PermissionIsDecidedFromTheNameOnce) {
    // The threadsafe style starts the test binary anew for each child, so a decision that is made
    // once per process is made afresh in each case.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const PermissionCase& c : kPermissionCases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.configuration ? fastram_test::writeConfiguration(c.configuration) : "";
        // The child can report back through its exit code alone, so the findings are packed into
        // bits: NoMatchTraced ends with 2 | 4 = 6. std::_Exit skips the static destructors, which
        // have no part in the check.
        EXPECT_EXIT(
            {
                setenv("GLINTRUN_FASTRAM", c.configuration ? path.c_str() : "0", 1);
                ::testing::internal::CaptureStdout();
                int outcome;
                {
                    LegacyTransactionGeneratorFactory master(c.masterName, nullptr);
                    const ChannelBusMaster& bus = master.channelBusMaster;
                    outcome = bus.fastRamPermission() | (bus.fastRam() != nullptr ? 4 : 0);
                }
                const std::string out = ::testing::internal::GetCapturedStdout();
                const std::string message = std::string("FastRAM: Disable master '") + c.masterName + "'\n";
                if (out.find(message) != std::string::npos) outcome |= 2;
                std::_Exit(outcome);
            },
            ::testing::ExitedWithCode(c.expected), "");
    }
}

// --- revocation on "busMapChanged" ---

// Channels of the pages 0x0, 0x1000 and 0x3000 in the read cache, and a
// bus-master observer on every map.
class BusMapChange : public ::testing::Test {
protected:
    void SetUp() override {
        generator = bus.master.createTransactionGenerator();
        generator->setBusMasterObserver(&observer);
        uint32_t value;
        // Each read brings in one channel, narrowed to its page by the fake memory. Page 0x2000 is
        // left out so that a change can fall into a gap.
        for (uint64_t page : {0x0, 0x1000, 0x3000}) ASSERT_TRUE(generator->read32(page, &value, false));
    }
    // Raised at the memory's port, so the notice travels backwards through the binding to the
    // master, as it would from a real slave.
    void change(uint64_t base, uint64_t size) { bus.memory.port.connector.busMapChanged(base, size); }

    LegacyMaster bus;
    TransactionGenerator* generator = nullptr;
    FakeBusMasterObserver observer;
};

struct ChangeCase {
    const char* name;
    uint64_t base, size;
    std::size_t channelsLeft;
    const char* observerHears;
};

// The last address is base + size - 1. If the size is 0 or that sum wraps, the observer hears the
// empty range 1-0 and the mapped channels stay. TwoPages runs from 0x800 to 0x17ff and so takes
// pages 0x0 and 0x1000, leaving one of three. ToTheTop ends exactly at the highest address without
// wrapping, so it revokes page 0x3000 and leaves two.
const ChangeCase kChangeCases[] = {
    {"SizeZeroAtZero", 0, 0, 3, "revoke 1-0"},
    {"WrapsPastTheTop", ~uint64_t{0xFFF}, 0x2000, 3, "revoke 1-0"},
    {"LastByteOnly", 0x1FFF, 1, 2, "revoke 1fff-1fff"},
    {"TwoPages", 0x800, 0x1000, 1, "revoke 800-17ff"},
    {"Gap", 0x2000, 0x1000, 3, "revoke 2000-2fff"},
    {"ToTheTop", 0x3000, uint64_t{0} - 0x3000, 2, "revoke 3000-ffffffffffffffff"},
};

class BusMapChangeCases : public BusMapChange, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(BusMapChangeCases, RevokesTheOverlappingChannelsAndTellsTheObserverOnce) {
    const ChangeCase& c = GetParam();
    change(c.base, c.size);
    EXPECT_EQ(mappedReadChannels(bus.master.channelBusMaster), c.channelsLeft);
    // Compares the whole event list, so a second notice for a second channel would fail the case.
    EXPECT_EQ(observer.events, std::vector<std::string>{c.observerHears});
}

INSTANTIATE_TEST_SUITE_P(Ranges, BusMapChangeCases, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BusMapChange, RevokedRouteIsTakenAgainThroughThePort) {
    change(0x1000, 0x1000);
    const int before = bus.memory.portCalls;
    uint32_t value;
    EXPECT_TRUE(generator->read32(0x1004, &value, false));
    // A cached channel leads straight to its end point and doesn't raise portCalls, so one more
    // call shows that the route was asked for again.
    EXPECT_EQ(bus.memory.portCalls, before + 1);
}

TEST_F(BusMapChange, SizeZeroStillRevokesThePendingChannel) {
    // Fires while the read is still inside the port, when its channel is pending and not yet in an
    // address map.
    bus.memory.onEnter = [&](RequestRecord&, const TransactionAttributes&) { change(0, 0); };
    uint32_t value;
    EXPECT_TRUE(generator->read32(0x5000, &value, false));
    // The read succeeds but its channel isn't kept: three remain, not four, and nothing is left
    // pending.
    EXPECT_EQ(mappedReadChannels(bus.master.channelBusMaster), 3u);
    EXPECT_EQ(bus.master.channelBusMaster.readCache.pendingCount(), 0u);
}

// --- master reset counting ---

uint16_t masterResets(LegacyMaster& bus) {
    // Looks at the first channel of the first map, so a read must have succeeded before; with an
    // empty cache there is nothing to dereference.
    const auto& map = *bus.master.channelBusMaster.readCache.addressMaps().begin()->second;
    return map.channels().begin()->second->resetCounters[ReadChannel::MASTER_RESETS];
}

struct EdgeCase {
    const char* name;
    std::vector<int> states;
    uint16_t counted;
};

// A count needs a 0 followed by a 1. The first 1 after construction has no 0 before it, and a
// repeated 1 is no new edge, so {0, 1, 1} counts once.
const EdgeCase kEdgeCases[] = {
    {"FirstReleaseAfterConstruction", {1}, 0},
    {"ZeroThenOne", {0, 1}, 1},
    {"OneAfterOne", {0, 1, 1}, 1},
    {"OneToZero", {0, 1, 0}, 1},
    {"TwoRisingEdges", {0, 1, 0, 1}, 2},
};

TEST(BusMasterReset, RisingEdgesOfTheResetSignalCount) {
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.name);
        LegacyMaster bus;
        uint32_t value;
        // The counter lives in the channel, so a channel must be mapped before the signal moves.
        ASSERT_TRUE(bus.master.createTransactionGenerator()->read32(0, &value, false));
        loom::Signal driver;
        driver.connectTo(&bus.master.resetSignal);
        for (int state : c.states) driver.connector.setValue(static_cast<loom::SignalState>(state));
        EXPECT_EQ(masterResets(bus), c.counted);
    }
}

TEST(BusMasterReset, ControlResetCountsIntoMappedChannelsOnly) {
    LegacyMaster bus;
    uint32_t value;
    ASSERT_TRUE(bus.master.createTransactionGenerator()->read32(0, &value, false));
    // Counts like one rising edge, although the reset signal isn't driven here.
    bus.master.masterControl.connector.reset();
    EXPECT_EQ(masterResets(bus), 1);
}

// --- bus events ---

struct ControllerFake {
    void quit() { log.push_back("quit"); }
    // Joins text and level so that one string comparison checks both: an error arrives as
    // "text@-1", a warning as "text@0".
    void message(const std::string& text, int level) { log.push_back(text + "@" + std::to_string(level)); }
    std::vector<std::string> log;
};

struct EventCase {
    const char* name;
    BusEvent kind;
    bool bound;
    bool accepted;
    const char* logged;
};

// An event is accepted when it was passed to a bound behaviour. Finalised has none to go to, so it
// is refused even with the controller bound.
const EventCase kEventCases[] = {
    {"ExitUnbound", BusEvent::ExitRequest, false, false, nullptr},
    {"ExitBound", BusEvent::ExitRequest, true, true, "quit"},
    {"ErrorUnbound", BusEvent::Error, false, false, nullptr},
    {"Error", BusEvent::Error, true, true, "text@-1"},
    {"Warning", BusEvent::Warning, true, true, "text@0"},
    {"Finalised", BusEvent::Finalised, true, false, nullptr},
};

TEST(BusMasterEvents, ExitErrorAndWarningGoThroughTheControlBehaviours) {
    for (const EventCase& c : kEventCases) {
        SCOPED_TRACE(c.name);
        LegacyTransactionGeneratorFactory master("board:master", nullptr);
        ControllerFake controller;
        if (c.bound) {
            loom::bindBehaviour<&ControllerFake::quit>(master.controlPort().connector.quit, &controller);
            loom::bindBehaviour<&ControllerFake::message>(master.controlPort().connector.message,
                                                          &controller);
        }
        EXPECT_EQ(master.handleEvent(c.kind, "text"), c.accepted);
        EXPECT_EQ(controller.log, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
    }
}

TEST(BusMasterEvents, ControlResetRunsDiscoveryOnce) {
    // The bus map is shared by the whole process, so it is cleared before and after. The inner
    // scope destroys the master and the memory before the second clearing.
    BusMapSingleton::resetForTests();
    {
        LegacyMaster bus;
        bus.master.controlPort().connector.reset(0);
        ASSERT_EQ(bus.master.node.numDownstreamLinks(), 1u);
        EXPECT_EQ(bus.master.node.downstreamNode(0), &bus.memory.node);
        EXPECT_STREQ(bus.master.node.getName(), "board");
        // A second reset must not run discovery again, which would show as a second downstream
        // link.
        bus.master.controlPort().connector.reset(0);
        EXPECT_EQ(bus.master.node.numDownstreamLinks(), 1u);
    }
    BusMapSingleton::resetForTests();
}

// --- the rest of the component ---

TEST(BusMaster, WithoutContextNoDebugInterface) {
    // The null second argument is the missing context.
    LegacyTransactionGeneratorFactory master("board:master", nullptr);
    EXPECT_EQ(master.debugStub, nullptr);
    EXPECT_TRUE(master.debugInterfaces().empty());
}

TEST(BusMaster, FailedReadLeavesTheValue) {
    LegacyMaster bus;
    bus.memory.answer = Tx_Result::ABORT;
    // A marker value: a failed read must not store anything through the pointer.
    uint32_t value = 0xA5A5A5A5;
    EXPECT_FALSE(bus.master.createTransactionGenerator()->read32(0x10, &value, false));
    EXPECT_EQ(value, 0xA5A5A5A5u);
}

TEST(BusMaster, AtomicRequestAnswersTrueWhenRefused) {
    LegacyMaster bus;
    bus.memory.answer = Tx_Result::ABORT;
    far_atomic::far_atomic_request_t request;
    const uint8_t operand = 1;
    request.init(far_atomic::atomic_add, false, false, &operand, 1);
    // The result is true even though the memory refuses. The caller has to look at `serviced`,
    // which stays 0, to learn that the atomic wasn't carried out.
    EXPECT_TRUE(
        bus.master.channelBusMaster.sendAtomicRequest(7, &request, TransactionAttributes{}, 0x40, nullptr));
    EXPECT_EQ(bus.memory.portCalls, 1);
    EXPECT_EQ(request.serviced, 0);
}

}  // namespace
}  // namespace qfx::testing
