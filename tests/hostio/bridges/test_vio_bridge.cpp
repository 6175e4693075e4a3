// The I/O bridge with a recording script: normal accesses through the
// script, debug accesses on the stored bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bridge_rig.h"
#include "debug/core/factory_handle.h"
#include "hostio/bridges/vio_bridge_factory.h"
#include "script_dir.h"
#include "script_log.h"

namespace bridges_test {
namespace {

// Each logged function answers a value computed from its argument, so a test can tell an answer of
// the script from a stored register: signal 4 reads 40, value 5 reads 1005. init logs nothing, so
// the log starts without a line for it.
const std::string kIoScript = std::string(kRecordingPrelude) +
                              "def init():\n    pass\n"
                              "def wrSignal(a, v):\n    log('wrSignal', a, v)\n"
                              "def rdSignal(a):\n    log('rdSignal', a)\n    return a * 10\n"
                              "def wrValue(i, v):\n    log('wrValue', i, v)\n"
                              "def rdValue(i):\n    log('rdValue', i)\n    return 1000 + i\n";

// Only the path is given, as the board does: the factory supplies the
// published basename "velk_vio".
std::unique_ptr<loom::ComponentBase> makeIoBridge(const std::string& path) {
    const loom::FactoryHandle factory(KPX::makeVIOBridgeFactory());
    return std::unique_ptr<loom::ComponentBase>(
        factory->instantiate("board:kpx_vio", nullptr, {{"vio_path", path}}));
}

class IoBridgeBench : public testing::Test {
protected:
    IoBridgeBench() {
        // The module is written before the bridge exists, so it is in place whenever the bridge
        // first looks for it.
        scripts.writeModule("velk_vio", kIoScript);
        bridge = makeIoBridge(scripts.path());
        rig = std::make_unique<BridgeRig>(*bridge);
    }

    void write(uint32_t offset, uint32_t value, uint32_t flags = 0, uint32_t size = 4) {
        // A size below 4 sends the low bytes of value: 0xABCD with size 2 goes out as CD AB on a
        // little-endian host.
        std::vector<uint8_t> bytes(size);
        std::memcpy(bytes.data(), &value, std::min<uint32_t>(size, 4));
        EXPECT_EQ(rig->cpu.write({offset, size, 1, flags}, bytes), qfx::Tx_Result::OK);
    }
    uint64_t read(uint32_t offset, uint32_t size = 4, uint32_t flags = 0) {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(rig->cpu.read({offset, size, 1, flags}, bytes), qfx::Tx_Result::OK);
        // Starts at zero, so a read narrower than 8 bytes is zero-extended.
        uint64_t value = 0;
        std::memcpy(&value, bytes.data(), std::min<size_t>(bytes.size(), 8));
        return value;
    }
    uint64_t debugRead(uint32_t offset, uint32_t size) { return read(offset, size, periph_rig::DEBUG); }
    std::vector<std::string> log() { return takeScriptLog(scripts.path()); }

    // Members are destroyed in reverse order: the rig before the bridge it was built on, the
    // bridge before the script folder.
    ScriptDir scripts;
    std::unique_ptr<loom::ComponentBase> bridge;
    std::unique_ptr<BridgeRig> rig;
};

// The write at 0x000 is held back and becomes the first argument when 0x004 is written, giving
// "wrSignal 9 5". Likewise 0x008 holds the argument for the read of 0x00C, which the script
// answers with 4 * 10. The debug read then finds the 40 stored, with no second rdSignal in the
// log.
TEST_F(IoBridgeBench, SignalsGoThroughTheScript) {
    write(0x000, 9);
    write(0x004, 5);
    EXPECT_EQ(read(0x004), 0u);
    write(0x008, 4);
    EXPECT_EQ(read(0x00C), 40u);
    EXPECT_EQ(debugRead(0x00C, 4), 40u);
    EXPECT_EQ(debugRead(0x004, 4), 0u);
    EXPECT_EQ(log(), (std::vector<std::string>{"wrSignal 9 5", "rdSignal 4"}));
}

// Values start at 0x010, one per word: 0x10C is index (0x10C - 0x010) / 4 = 63 and 0x014 is index
// 1. The word 0xFFFFFFFB reaches the script as -5. A debug write calls the script too, unlike a
// debug read.
TEST_F(IoBridgeBench, ValuesAreSignedAndReachTheLastRegisterByNormalAndDebugWrites) {
    write(0x10C, 0xFFFFFFFBu);
    write(0x10C, 7, periph_rig::DEBUG);
    EXPECT_EQ(read(0x014), 1001u);
    EXPECT_EQ(log(), (std::vector<std::string>{"wrValue 63 -5", "wrValue 63 7", "rdValue 1"}));
}

struct DebugReadCase {
    uint32_t offset;
    uint32_t size;
    uint64_t expected;
    bool boundaryLine;
};

// What counts is how many stored bytes remain before the end at 0x110. With 2 or 4 left (0x10E,
// 0x10C) they are served and the rest reads zero; with 3 or 5 left (0x10D, 0x10B) the answer is
// zero and the boundary line is printed. At 0x110 itself the read gives zero silently.
TEST_F(IoBridgeBench, DebugReadsServeTheStoredBytesWithoutTheScript) {
    write(0x024, 5);
    write(0x108, 0x44332211);
    write(0x10C, 0x88776655);
    // Drops the three wrValue lines of the set-up, so the last check sees just the later calls.
    log();
    const DebugReadCase cases[] = {
        {0x024, 4, 5, false},          {0x10E, 4, 0x8877, false},
        {0x10D, 4, 0, true},           {0x108, 8, 0x8877665544332211ull, false},
        {0x10C, 8, 0x88776655, false}, {0x10B, 8, 0, true},
        {0x110, 4, 0, false},          {0x108, 2, 0x2211, false},
    };
    for (const DebugReadCase& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(debugRead(c.offset, c.size), c.expected) << std::hex << c.offset;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  c.boundaryLine ? "C :       [ERROR]\tUnaligned assess due to VIO boundary.\n" : "")
            << std::hex << c.offset;
    }
    EXPECT_EQ(read(0x024), 1005u);
    EXPECT_EQ(log(), (std::vector<std::string>{"rdValue 5"}));
}

// Four writes that must leave no trace: two narrower than a word, one across two registers and one
// running past the last. The empty log also shows that the 2-byte read did not call rdValue.
TEST_F(IoBridgeBench, NarrowAndMisplacedWritesChangeNothing) {
    write(0x024, 0xAB, 0, 1);
    write(0x024, 0xABCD, 0, 2);
    write(0x026, 0xABCD, periph_rig::DEBUG);
    write(0x10E, 0xABCD, periph_rig::DEBUG);
    EXPECT_EQ(read(0x024, 2), 0u);
    EXPECT_EQ(debugRead(0x024, 4), 0u);
    EXPECT_EQ(log(), std::vector<std::string>{});
}

TEST(IoBridge, WithoutAScriptEveryNormalAccessPrintsItsLineAndSucceeds) {
    // The folder, a parameter, reaches the terminal escaped.
    const std::string missing = "/nonexistent/zrk_vio_\x1b[2Jscripts";
    std::unique_ptr<loom::ComponentBase> bridge = makeIoBridge(missing);
    BridgeRig rig(*bridge);
    const std::string line =
        "C :       [ERROR]\tAccessing VIO failed. velk_vio.py may have terminated unexpectedly or "
        "was not found in /nonexistent/zrk_vio_\\x1b[2Jscripts\n";
    testing::internal::CaptureStdout();
    EXPECT_EQ(rig.writeRegister(0x024, 1), qfx::Tx_Result::OK);
    // Starts at 1, so the zero below shows that the failed read did set it.
    uint64_t value = 1;
    EXPECT_EQ(rig.readRegister(0x024, value, 2), qfx::Tx_Result::OK);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line + line);
}

}  // namespace
}  // namespace bridges_test
