// The streaming bridge with a recording script, a test RAM on its master
// port and a scheduler whose time the test moves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bridge_rig.h"
#include "debug/core/factory_handle.h"
#include "fake_scheduler.h"
#include "hostio/bridges/vsi_bridge.h"
#include "hostio/bridges/vsi_bridge_factory.h"
#include "script_dir.h"
#include "script_log.h"
#include "signal_probe.h"

namespace bridges_test {
namespace {

using Log = std::vector<std::string>;

// One microsecond, a cycle of the bridge's default 1 MHz timer clock.
constexpr uint64_t kCycle = 1000000;

// The answers are chosen to be recognizable: an interval comes back doubled, a user register reads
// 0x100 plus its index, and a DMA block holds the bytes 1 to n. wrIRQ returns the status it was
// given, so the bridge's own arithmetic on the status stays visible in the log.
const std::string kStreamScript =
    std::string(kRecordingPrelude) +
    "status = 0\n"
    "def init():\n    log('init')\n"
    "def rdRegs(i):\n    log('rdRegs', i)\n    return 0x100 + i\n"
    "def wrRegs(i, v):\n    log('wrRegs', i, v)\n"
    "def rdIRQ():\n    log('rdIRQ')\n    return status\n"
    "def wrIRQ(s):\n    log('wrIRQ', s)\n    return s\n"
    "def wrTimer(i, v):\n    log('wrTimer', i, v)\n    return v * 2\n"
    "def timerEvent():\n    log('timerEvent')\n"
    "def wrDMA(i, v):\n    log('wrDMA', i, v)\n"
    "def rdDataDMA(n):\n    log('rdDataDMA', n)\n    return bytes(range(1, n + 1))\n"
    "def wrDataDMA(data, n):\n    log('wrDataDMA', n, data.hex())\n";

class StreamBridgeBench : public testing::Test {
protected:
    StreamBridgeBench() {
        scripts.writeModule("velk_vsi3", kStreamScript);
        bridge = makeBridge(scripts.path());
        rig = std::make_unique<BridgeRig>(*bridge);
        // The probe records each change of the interrupt line, so a level that is merely confirmed
        // adds no entry.
        bridge->findPort("intr")->connectTo(&line.port());
        // Empties the log, so that a test does not see lines from the set-up, such as init's.
        takeScriptLog(scripts.path());
    }

    // The index is appended to the basename: "velk_vsi" with 3 finds the module velk_vsi3 that the
    // constructor wrote.
    static std::unique_ptr<loom::ComponentBase> makeBridge(const std::string& path) {
        const loom::FactoryHandle factory(KPX::makeVSIBridgeFactory());
        return std::unique_ptr<loom::ComponentBase>(
            factory->instantiate("board:kpx_vsi3", zrk_test::FakeScheduler::context(),
                                 {{"vsi_idx", "3"}, {"vsi_basename", "velk_vsi"}, {"vsi_path", path}}));
    }

    Log log() { return takeScriptLog(scripts.path()); }
    void write(uint32_t offset, uint32_t value, uint32_t size = 4) {
        EXPECT_EQ(rig->writeRegister(offset, value, size), qfx::Tx_Result::OK);
    }
    uint32_t read(uint32_t offset) { return rig->readRegister(offset); }
    // Time moves in one jump, then the due callbacks run. A jump may cover several timer periods:
    // 12 cycles at a period of 4 give three events.
    void cycles(uint64_t count) {
        scheduler.advance(count * kCycle);
        scheduler.serveCallbacks();
    }

    // Declared ahead of the bridge, so the scheduler is there when the constructor hands out its
    // context and is destroyed after the bridge.
    zrk_test::FakeScheduler scheduler;
    ScriptDir scripts;
    std::unique_ptr<loom::ComponentBase> bridge;
    std::unique_ptr<BridgeRig> rig;
    periph_rig::SignalProbe line;
};

// The status set and clear registers read zero, and writes to the read-only and unassigned offsets
// succeed without effect. The empty log at the end covers the narrow accesses as well: not even
// 0x300, a script-backed register, reaches the script with 2 bytes.
TEST_F(StreamBridgeBench, RegistersThatCallNoScriptFunction) {
    EXPECT_EQ(read(0x004), 0u);
    EXPECT_EQ(read(0x008), 0u);
    for (uint32_t offset : {0x00Cu, 0x108u, 0x210u, 0x500u}) write(offset, 0xFFFF);
    EXPECT_EQ(read(0x108), 0u);
    EXPECT_EQ(read(0x210), 0u);
    EXPECT_EQ(read(0x500), 0u);
    // Narrow accesses read zero and write nothing.
    write(0x000, 0xFF, 1);
    write(0x300, 0xFF, 2);
    uint64_t narrow = 1;
    EXPECT_EQ(rig->readRegister(0x300, narrow, 2), qfx::Tx_Result::OK);
    EXPECT_EQ(narrow, 0u);
    EXPECT_EQ(read(0x000), 0u);
    EXPECT_EQ(log(), Log{});
}

// 0x314 is user register (0x314 - 0x300) / 4 = 5, and its read gives the script's 0x105, not the 7
// written. For the interval at 0x104 the script's answer to the write is what gets stored, 5 * 2 =
// 10, and reading it calls nothing.
TEST_F(StreamBridgeBench, UserRegistersAndTheIntervalGoThroughTheScript) {
    write(0x314, 7);
    EXPECT_EQ(read(0x314), 0x105u);
    write(0x104, 5);
    EXPECT_EQ(read(0x104), 10u);
    EXPECT_EQ(log(), (Log{"wrRegs 5 7", "rdRegs 5", "wrTimer 1 5"}));
}

// The first write sets status 1 while the enable register is still 0, so the line stays put;
// enabling asserts it. Status 3 and then clearing bit 1 (3 & ~2 = 1) keep it asserted, and
// clearing bit 0 leaves 0 and releases it. Five steps thus give two changes. The script sees the
// resulting status, not the mask written to 0x008.
TEST_F(StreamBridgeBench, InterruptLineFollowsEnableAndStatus) {
    write(0x004, 1);
    EXPECT_TRUE(line.changes.empty());
    write(0x000, 1);
    write(0x004, 3);
    write(0x008, 2);
    write(0x008, 1);
    ASSERT_EQ(line.changes.size(), 2u);
    EXPECT_EQ(line.changes[0].second, loom::SignalState::Asserted);
    EXPECT_EQ(line.changes[1].second, loom::SignalState::Released);
    EXPECT_EQ(read(0x00C), 0u);
    EXPECT_EQ(log(), (Log{"wrIRQ 1", "wrIRQ 3", "wrIRQ 1", "wrIRQ 0", "rdIRQ"}));
}

// The ten cycles count from the first start, since the second write leaves bit 0 as it was. At the
// event the bridge calls timerEvent, then clears bit 0 itself and reports the new control value:
// 0x11 becomes 0x10, logged as 16. The script's doubled answer is ignored for the control
// register, which reads 0x11.
TEST_F(StreamBridgeBench, OneShotTimerFiresOnceAndReportsItsEnd) {
    write(0x104, 5);  // the script doubles it: 10 cycles
    write(0x100, 1);
    write(0x100, 0x11);  // bit 0 unchanged: stored, not re-armed
    EXPECT_EQ(read(0x100), 0x11u);
    cycles(9);
    EXPECT_EQ(read(0x108), 0u);
    cycles(1);
    EXPECT_EQ(read(0x108), 1u);
    EXPECT_EQ(read(0x100), 0x10u);
    cycles(100);
    EXPECT_EQ(read(0x108), 1u);
    EXPECT_EQ(log(), (Log{"wrTimer 1 5", "wrTimer 0 1", "wrTimer 0 17", "timerEvent", "wrTimer 0 16"}));
}

// Control 0x7 runs the timer (bit 0), repeats it (bit 1) and raises the interrupt (bit 2). The
// interval 2 is doubled to 4, so 12 cycles give three events. Nothing clears the status in
// between, so the line changes once. The count at 0x108 survives the stop.
TEST_F(StreamBridgeBench, PeriodicTimerSetsTheInterruptAtEachEvent) {
    write(0x104, 2);
    write(0x000, 1);
    write(0x100, 0x7);
    cycles(12);
    EXPECT_EQ(read(0x108), 3u);
    write(0x100, 0x6);  // stopped
    cycles(12);
    EXPECT_EQ(read(0x108), 3u);
    ASSERT_EQ(line.changes.size(), 1u);
    EXPECT_EQ(line.changes[0].second, loom::SignalState::Asserted);
}

// With control 1 at 0x200 the data flows from the script to guest memory. Each timer event moves
// one block of 8 bytes to 0x1000 plus 8 times the index, and the index wraps at the count of 3, so
// the fourth event fills block 0 again.
TEST_F(StreamBridgeBench, DmaBlocksToGuestMemoryCycleThroughTheCount) {
    write(0x204, 0x1000);
    write(0x208, 8);
    write(0x20C, 3);
    write(0x200, 1);
    // Frozen while enabled.
    write(0x204, 0x2000);
    write(0x208, 16);
    write(0x20C, 1);
    EXPECT_EQ(read(0x204), 0x1000u);
    EXPECT_EQ(read(0x208), 8u);
    EXPECT_EQ(read(0x20C), 3u);
    write(0x104, 1);  // 2 cycles
    // 0xB is run, repeat and bit 3, which makes each event move a DMA block.
    write(0x100, 0xB);
    std::vector<uint32_t> indices;
    for (int n = 0; n < 4; ++n) {
        // Read before time advances, so this is the index of the block about to be moved.
        indices.push_back(read(0x210));
        cycles(2);
    }
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 0}));
    for (uint32_t block = 0; block < 3; ++block)
        EXPECT_EQ(rig->peekBytes(0x1000 + 8 * block, 8), "\1\2\3\4\5\6\7\10") << block;
}

// Bit 1 of 0x200 turns the direction round: guest memory to the script. The script gets exactly
// the 6 bytes "abcdef", although the bus moves whole words, and it gets them before its
// timerEvent.
TEST_F(StreamBridgeBench, DmaBlocksFromGuestMemoryReachTheScript) {
    rig->pokeBytes(0x3000, "abcdefgh");
    write(0x204, 0x3000);
    write(0x208, 6);  // a ragged block: whole words, the host buffer's extra bytes 0
    write(0x20C, 0);
    write(0x200, 3);
    write(0x104, 1);
    log();
    write(0x100, 0x9);
    cycles(2);
    EXPECT_EQ(read(0x210), 0u);  // block count 0: the index stays
    EXPECT_EQ(log(), (Log{"wrTimer 0 9", "wrDataDMA 6 616263646566", "timerEvent", "wrTimer 0 8"}));
}

TEST_F(StreamBridgeBench, RaggedAndOversizedBlocks) {
    rig->pokeBytes(0x4000, "XXXXXXXXXX");
    write(0x204, 0x4000);
    write(0x208, 6);
    write(0x200, 1);
    write(0x104, 1);
    write(0x100, 0x9);
    cycles(2);
    // The last word reaches past the block with zero bytes.
    EXPECT_EQ(rig->peekBytes(0x4000, 10), std::string("\1\2\3\4\5\6\0\0XX", 10));

    // DMA has to be off here, because the block size is frozen while it is enabled.
    write(0x200, 0);
    write(0x208, 0x80000000u);
    write(0x200, 1);
    log();
    testing::internal::CaptureStdout();
    write(0x100, 0xB);
    cycles(4);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Two events at a period of 2 cycles. The one-shot event from before is not included: starting
    // the timer restarts the count.
    EXPECT_EQ(read(0x108), 2u);
    EXPECT_NE(printed.find("exceeds"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("exceeds"), printed.rfind("exceeds")) << "warned once";
    EXPECT_EQ(printed.find("\n\n"), std::string::npos) << "a warning is one line: " << printed;
    const Log calls = log();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "timerEvent"), 2);
    // rdDataDMA is the one call starting with 'r' that could occur here, so zero such lines mean
    // the script was not asked for an oversized block, while its timer events went on.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& l) { return l[0] == 'r'; }), 0);
}

// The 8-byte block at 0x4FFC has its first word in good memory and its second at 0x5000, where the
// bus refuses. Poke and peek reach the bytes in the hole regardless, which lets the test see that
// "efgh" stayed there.
TEST_F(StreamBridgeBench, ABlockThatMeetsAHoleStopsThereAndIsNotHandedOn) {
    rig->ram.failRange(0x5000, 0x5FFF);
    rig->pokeBytes(0x4FFC, "abcdefgh");
    write(0x204, 0x4FFC);
    write(0x208, 8);
    write(0x200, 3);  // guest memory to the script
    write(0x104, 1);
    log();
    testing::internal::CaptureStdout();
    write(0x100, 0xB);
    // Two events hit the hole under one enabling of DMA, so they yield a single warning.
    cycles(4);
    write(0x100, 0);
    // The script never sees the block whose second word the bus refused.
    for (const std::string& call : log()) EXPECT_EQ(call.find("wrDataDMA"), std::string::npos) << call;

    // Turning DMA off and on again lets the bridge warn anew; together with the event below that
    // makes exactly the two warnings counted at the end.
    write(0x200, 0);
    write(0x200, 1);  // the script to guest memory: the words before the hole land
    write(0x100, 0x9);
    cycles(2);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rig->peekBytes(0x4FFC, 8), std::string("\1\2\3\4efgh", 8));
    // Warned once per enabling of DMA, naming the refused address.
    const std::string warning = "refused the access at 0x5000";
    const size_t first = printed.find(warning);
    ASSERT_NE(first, std::string::npos) << printed;
    ASSERT_NE(printed.find(warning, first + 1), std::string::npos) << printed;
    EXPECT_EQ(printed.find(warning, printed.find(warning, first + 1) + 1), std::string::npos) << printed;
    EXPECT_EQ(printed.find("\n\n"), std::string::npos) << "a warning is one line: " << printed;
}

TEST(StreamBridgeDeathTest, AccessWithoutAScriptIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    zrk_test::FakeScheduler scheduler;
    // A fixed path: the threadsafe death test runs the test again in a child.
    const std::string missing = "/nonexistent/zrk_vsi_scripts";
    const loom::FactoryHandle factory(KPX::makeVSIBridgeFactory());
    std::unique_ptr<loom::ComponentBase> bridge(
        factory->instantiate("board:kpx_vsi2", zrk_test::FakeScheduler::context(),
                             {{"vsi_idx", "2"}, {"vsi_basename", "velk_vsi"}, {"vsi_path", missing}}));
    // Building the bridge without its script does not end the process; the first register access
    // does. The I/O bridge, by contrast, prints its line and succeeds.
    BridgeRig rig(*bridge);
    // Component messages go to standard output; the death test reads standard error.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            rig.readRegister(0x000);
        },
        "FATAL ERROR: Accessing VSI2 failed\\. velk_vsi2\\.py may have termined unexpectedly or "
        "was not found in " +
            missing);
}

}  // namespace
}  // namespace bridges_test
