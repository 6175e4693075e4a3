// The exclusive monitor component made by its factory: its published
// description, the monitor's decisions for masters issuing accesses through
// it to a RAM slave, its parameters, reset, "excl_cleared", its debug
// registers and its checkpoint interface.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>

#include "bus/exclusive/exclusive_monitor_checkpoint_interface.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"
#include "tests/bus/exclusive/monitor_board_fixture.h"
#include "tests/debug/qedi/register_table_fixture.h"

namespace qfx::testing {
namespace {

using Events = std::vector<std::string>;

// Attribute bits of a write-back access.
constexpr uint32_t kWriteBack = 0x1 | 0x4;

// Tools and configurations depend on these names, ranges and defaults, so any change to the
// published description has to be made here as well.
TEST(ExclusiveMonitorComponent, FactoryPublishesTheDescription) {
    struct Row {
        const char* name;
        // Type 2 stands on the on/off parameters and type 3 on the numeric ones.
        uint32_t type;
        // Signed 64-bit values are needed because the largest maximum, 4294967295, does not fit in
        // a signed 32-bit integer.
        int64_t minimum, maximum, defaultValue;
        const char* description;
    };
    // The order of the rows matters: the position of a row is also the parameter id it is checked
    // against.
    const Row expected[] = {
        {"enable_component", 2, 0, 1, 1, "Enable component"},
        {"number_of_monitors", 3, 1, 4294967295, 8, "Number of monitors"},
        {"log2_granule_size", 3, 0, 11, 0, "log2 of address granule size"},
        {"match_access_width", 2, 0, 1, 0, "Fail STREX if not the same access width as LDREX"},
        {"monitor_non_excl_stores", 2, 0, 1, 0, "Monitor non-exclusive stores from the same master"},
        {"exclusive_monitor_clear_on_atomic_from_same_master", 2, 0, 1, 1,
         "Monitor atomics from the same master"},
        {"match_secure_state", 2, 0, 1, 1, "Treat the secure state like an address bit"},
        {"shareability_domain", 3, 0, 3, 3,
         "Maximum shareability domain of interest, transactions outside of the domain will pass through "
         "un-monitored (0-non-shared, 1-inner, 2-outer, 3-system)"},
        {"apply_access_width_criteria_to_non_excl_stores", 2, 0, 1, 1,
         "Apply the given exclusive store width matching criteria to non-exclusive stores"},
        {"clear_on_strex_address_mismatch", 2, 0, 1, 1,
         "Whether monitor is cleared when strex fails due to address mismatch"},
        {"monitor_access_level", 3, 0, 2, 0,
         "0: Monitor all accesses, 1: Monitor all accesses except WriteBack, 2: Only monitor accesses "
         "with memory type NonCacheable or Device"},
    };
    loom::GLRComponentFactory* factory = createQFXBusExclusiveMonitorFactory();
    // Stops the test on failure, since entry 0 is read next.
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    const loom::ComponentInstanceInfo& entry = *factory->getEntry(0);
    EXPECT_EQ(entry.instancePath, "");
    const quorix::QEDITargetInfo_t& target = *entry.targetInfo;
    EXPECT_EQ(target.id, 0u);
    EXPECT_STREQ(target.targetName, "QFXBusExclusiveMonitor");
    EXPECT_STREQ(target.instanceName, "");
    EXPECT_STREQ(target.version, "unreleased");
    EXPECT_STREQ(target.description, "Global exclusive monitor");
    EXPECT_STREQ(target.classification, "Bus");
    EXPECT_EQ(target.parameterCount, 11u);
    // The loop below indexes the published array by the rows expected here, so a shorter array
    // must end the test before it is read out of bounds.
    ASSERT_EQ(entry.parameterCount, std::size(expected));
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        const quorix::QEDIParameterInfo_t& p = entry.parameterInfos[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(p.id, i);
        EXPECT_STREQ(p.name, expected[i].name);
        EXPECT_EQ(p.dataType, expected[i].type);
        EXPECT_EQ(p.minValue, expected[i].minimum);
        EXPECT_EQ(p.maxValue, expected[i].maximum);
        EXPECT_EQ(p.defaultValue, expected[i].defaultValue);
        EXPECT_STREQ(p.description, expected[i].description);
        // None of the parameters may be changed once the component has been built.
        EXPECT_EQ(p.isRunTime, 0u);
        EXPECT_STREQ(p.defaultString, "");
    }
    // Released last, because the entry, target and parameter records read above come from the
    // factory.
    factory->release();
}

// Each scenario runs on a fresh board and checks the events and the result
// of its last access.
struct BoardScenario {
    const char* name;
    // Values are given as text, as a user would set them. An empty list leaves the published
    // defaults in force.
    loom::Params params;
    // The number of masters on the board. Their ids start at 1, so a scenario that uses master 9
    // needs nine of them.
    uint32_t masters;
    std::function<void(MonitorBoard&)> setUp;
    std::function<Tx_Result(MonitorBoard&)> last;
    Tx_Result::Code result;
    Events events;
};

// Repeats the main decisions through the assembled component, so that the mapping from parameter
// names to monitor settings is covered too. For example, "monitor_non_excl_stores" has to switch
// on clearing by the master's own stores.
TEST(ExclusiveMonitorComponent, DecidesTheMastersExclusiveAccesses) {
    // An empty event list means the access was not watched: not even its trace line appears. That
    // separates level 1, where the write-back store passes by, from level 5, where the same store
    // clears the monitor. In the disabled case the abort comes from the memory, as no monitor
    // event goes with it.
    const BoardScenario scenarios[] = {
        {"the first master's store succeeds and clears the other's monitor",
         {},
         2,
         [](MonitorBoard& b) {
             b.ldrex(1, 0x100);
             b.ldrex(2, 0x100);
         },
         [](MonitorBoard& b) { return b.strex(1, 0x100, 5); },
         OK,
         {"1:ExclusiveStoreSuccess", "2:ExclusiveStoreSuccessOther", "STREX:1:EXOKAY"}},
        {"the second master's store then fails",
         {},
         2,
         [](MonitorBoard& b) {
             // The store by master 1 clears both monitors, so the last step finds none for master
             // 2 and adds no ExclusiveStoreFail event.
             b.ldrex(1, 0x100);
             b.ldrex(2, 0x100);
             b.strex(1, 0x100, 5);
         },
         [](MonitorBoard& b) { return b.strex(2, 0x100, 6); },
         EXCL_ABORT,
         {"STREX:2:OK"}},
        {"load X then Y: the store to X fails",
         {},
         1,
         [](MonitorBoard& b) {
             // The second load replaces the first in the master's single entry, leaving 0x200
             // watched when the store goes to 0x100.
             b.ldrex(1, 0x100);
             b.ldrex(1, 0x200);
         },
         [](MonitorBoard& b) { return b.strex(1, 0x100, 5); },
         EXCL_ABORT,
         {"1:ExclusiveStoreFail", "STREX:1:OK"}},
        {"64-byte granule: another master's store in the block clears",
         {{"log2_granule_size", "6"}},
         2,
         [](MonitorBoard& b) { b.ldrex(1, 0x100); },
         [](MonitorBoard& b) { return b.store(2, 0x13C, 7); },
         OK,
         {"1:StoreOther", "STORE:2:OK"}},
        {"monitor_non_excl_stores: the master's own store clears",
         {{"monitor_non_excl_stores", "1"}},
         1,
         [](MonitorBoard& b) { b.ldrex(1, 0x100); },
         [](MonitorBoard& b) { return b.store(1, 0x100, 7); },
         OK,
         {"1:StoreSame", "STORE:1:OK"}},
        {"a ninth master evicts the first entry",
         {},
         9,
         [](MonitorBoard& b) {
             // Eight masters fill the default eight entries, so the ninth load has to evict,
             // starting with the first entry.
             for (uint32_t m = 1; m <= 8; ++m) b.ldrex(m, 0x100 * m);
         },
         [](MonitorBoard& b) { return b.ldrex(9, 0x900); },
         OK,
         {"1:Evicted", "9:ExclusiveLoad", "LDREX:9:EXOKAY"}},
        {"access level 1 leaves a write-back store unwatched",
         {{"monitor_access_level", "1"}},
         2,
         [](MonitorBoard& b) { b.ldrex(1, 0x100); },
         [](MonitorBoard& b) { return b.access(2, 0x100, false, false, 7, kWriteBack); },
         OK,
         {}},
        {"access level 5 watches everything, as 0 does",
         {{"monitor_access_level", "5"}},
         2,
         [](MonitorBoard& b) { b.ldrex(1, 0x100); },
         [](MonitorBoard& b) { return b.access(2, 0x100, false, false, 7, kWriteBack); },
         OK,
         {"1:StoreOther", "STORE:2:OK"}},
        {"disabled: the store keeps its exclusive flag, which the memory refuses unmonitored",
         {{"enable_component", "false"}},
         1,
         [](MonitorBoard& b) { b.ldrex(1, 0x100); },
         [](MonitorBoard& b) { return b.strex(1, 0x100, 5); },
         EXCL_ABORT,
         {}},
    };
    for (const BoardScenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        MonitorBoard board(s.params, s.masters);
        s.setUp(board);
        // Empties the event list, so that the comparison below sees the last access alone.
        board.events();
        EXPECT_EQ(s.last(board).status, s.result);
        EXPECT_EQ(board.events(), s.events);
    }
}

// Memory is read back after both outcomes: the refused store must leave the old value and the
// accepted one must replace it.
TEST(ExclusiveMonitorComponent, FailedStoreNeverReachesTheMemory) {
    MonitorBoard board;
    // An ordinary store gives the word a known value. Without it, a failed store could not be told
    // from memory that was never written.
    board.store(1, 0x100, 0x11);
    EXPECT_EQ(board.strex(2, 0x100, 0x22), EXCL_ABORT);
    EXPECT_EQ(board.stored(0x100), 0x11u);
    // This load gives master 2 the monitor that its first store lacked, so the same store now
    // passes.
    board.ldrex(2, 0x100);
    EXPECT_EQ(board.strex(2, 0x100, 0x33), OK);
    EXPECT_EQ(board.stored(0x100), 0x33u);
}

TEST(ExclusiveMonitorComponent, EachClearedMonitorPulsesExclCleared) {
    MonitorBoard board;
    board.ldrex(1, 0x100);
    board.ldrex(2, 0x100);
    board.strex(1, 0x100, 5);  // clears both monitors
    // A pulse is recorded as the level 0 followed by 1. Two cleared monitors give two complete
    // pulses, not one merged pulse.
    EXPECT_EQ(board.pulses.levels, (std::vector<int>{0, 1, 0, 1}));

    // Drops the four levels from the store, so that what follows belongs to the reset.
    board.pulses.levels.clear();
    board.ldrex(1, 0x100);
    board.events();
    // Reset is signalled through the component's control port. The cast is to a reference, so a
    // monitor that is not a component would throw here instead of yielding null.
    dynamic_cast<loom::Component&>(*board.monitor).controlPort().connector.reset(0);
    EXPECT_EQ(board.events(), (Events{"1:Reset"}));
    EXPECT_EQ(board.pulses.levels, (std::vector<int>{0, 1}));
}

// With the component disabled the load passes through without taking an entry. The reset therefore
// has nothing to clear, raises no event and sends no pulse.
TEST(ExclusiveMonitorComponent, ResetOfADisabledComponentFindsNothingToClear) {
    MonitorBoard board({{"enable_component", "0"}}, 1);
    board.ldrex(1, 0x100);
    dynamic_cast<loom::Component&>(*board.monitor).controlPort().connector.reset(0);
    EXPECT_EQ(board.events(), Events{});
    EXPECT_TRUE(board.pulses.levels.empty());
}

// The debugger's register ids of group `group`, by register name.
std::map<std::string, uint32_t> registerIds(quorix::QEDI& qedi, uint32_t group) {
    std::map<std::string, uint32_t> ids;
    for (const std::string& entry : regtest::mapEntries(qedi, group)) {
        // An entry reads "name=id" with a decimal id; the text before the sign becomes the key and
        // the number after it the value.
        const size_t equals = entry.find('=');
        ids[entry.substr(0, equals)] = static_cast<uint32_t>(std::stoul(entry.substr(equals + 1)));
    }
    return ids;
}

// There is one register group for each configured monitor, and both groups use the same register
// names. The ids therefore have to be looked up again whenever the group changes.
TEST(ExclusiveMonitorComponent, DebugRegistersShowEachMonitor) {
    MonitorBoard board({{"number_of_monitors", "2"}, {"log2_granule_size", "6"}}, 1);
    quorix::QEDI& qedi = board.debugInterface();
    EXPECT_EQ(regtest::groupNames(qedi), (std::vector<std::string>{"GLOBAL_MONITOR_0", "GLOBAL_MONITOR_1"}));
    // Takes entry 0. The 64-byte granule drops the low six bits, so the address register shows
    // 0x1200 for an access to 0x1234.
    board.ldrex(1, 0x1234);

    const std::pair<const char*, uint64_t> first[] = {
        {"GLOBAL_MONITOR_MASTER_ID", 1},    {"GLOBAL_MONITOR_STATE", 1},   {"GLOBAL_MONITOR_ADDRESS", 0x1200},
        {"GLOBAL_MONITOR_SECURE_STATE", 0}, {"GLOBAL_MONITOR_EXTENT", 64},
    };
    // An unused monitor reads as zero except for its extent, which follows the configured granule
    // (2 to the power of 6 is 64) and not the state of the entry.
    const std::pair<const char*, uint64_t> second[] = {
        {"GLOBAL_MONITOR_MASTER_ID", 0},    {"GLOBAL_MONITOR_STATE", 0},   {"GLOBAL_MONITOR_ADDRESS", 0},
        {"GLOBAL_MONITOR_SECURE_STATE", 0}, {"GLOBAL_MONITOR_EXTENT", 64},
    };
    std::map<std::string, uint32_t> ids = registerIds(qedi, 0);
    for (const auto& [name, value] : first)
        EXPECT_EQ(regtest::readWords(qedi, ids.at(name))[0], value) << name;
    ids = registerIds(qedi, 1);
    for (const auto& [name, value] : second)
        EXPECT_EQ(regtest::readWords(qedi, ids.at(name))[0], value) << name;

    ids = registerIds(qedi, 0);
    // An attempt to overwrite the master id with 7. The write must report an error and the
    // register must still read 1, so a debugger cannot alter the monitor this way.
    const quorix::QEDIRegisterValue_t write = regtest::valueRecord(ids.at("GLOBAL_MONITOR_MASTER_ID"), 0, 7);
    uint32_t written = 0;
    EXPECT_NE(qedi.QEDIRegisterWrite(1, &write, &written, 1), quorix::QEDI_RET_OK);
    EXPECT_EQ(regtest::readWords(qedi, ids.at("GLOBAL_MONITOR_MASTER_ID"))[0], 1u);
    // The short names STATE and NS are listed in the group beside the long ones.
    EXPECT_EQ(ids.count("STATE"), 1u);
    EXPECT_EQ(ids.count("NS"), 1u);
}

TEST(ExclusiveMonitorComponent, PublishesTheMonitorsCheckpointInterface) {
    MonitorBoard board({}, 1);
    // Starts as all ones, so the 0 checked below must have been written by the lookup.
    uint32_t revision = ~0u;
    quorix::CAInterface* found = board.debugInterface().findInterface("CheckpointInterface0", 0, &revision);
    // The lookup returns the general interface type, and the cast shows that the object behind it
    // is the monitor's checkpoint interface. A null result from the lookup would fail here as
    // well.
    EXPECT_NE(dynamic_cast<ExclusiveMonitorCheckpointInterface*>(found), nullptr);
    EXPECT_EQ(revision, 0u);
}

TEST(ExclusiveMonitorComponent, NoMonitorsIsReportedAndOneIsUsed) {
    ::testing::internal::CaptureStdout();
    // The message is printed while the board is built, which is why the capture has to begin
    // before this line. The component corrects the count to 1, whereas the monitor class itself
    // throws when it is given 0.
    MonitorBoard board({{"number_of_monitors", "0"}}, 2);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ERROR: board.monitor: number_of_monitors must be at least 1; using 1\n");
    EXPECT_EQ(regtest::groupNames(board.debugInterface()), (std::vector<std::string>{"GLOBAL_MONITOR_0"}));
    // Master 1 takes the single entry, so the load by master 2 below has to evict it.
    board.ldrex(1, 0x100);
    EXPECT_EQ(board.ldrex(2, 0x200), OK);  // evicts the one entry instead of dividing by zero
    EXPECT_EQ(board.events(), (Events{"1:ExclusiveLoad", "LDREX:1:EXOKAY", "1:Evicted", "2:ExclusiveLoad",
                                      "LDREX:2:EXOKAY"}));
}

// Both counts lie within the published range, which ends at 4294967295, yet building must fail
// with an error that tells the user which parameter of which instance to change.
TEST(ExclusiveMonitorComponent, ATableTooLargeToBuildIsRefusedNamingTheParameter) {
    for (const char* count : {"4097", "4294967295"}) {
        try {
            makeMonitorComponent({{"number_of_monitors", count}});
            // Reached only if construction did not throw, which is a failure for either count.
            ADD_FAILURE() << count << " was accepted";
        } catch (const std::invalid_argument& error) {
            // The check looks for the instance path and parameter name alone, so the rest of the
            // message may be reworded freely.
            EXPECT_NE(std::string(error.what()).find("board.monitor: number_of_monitors"), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace qfx::testing
