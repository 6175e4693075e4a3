// The system information block from its factory under a scripted master:
// its two registers computed from the parameters at every read, its own
// identification bytes, the access rule and the debugger's view.
#include <gtest/gtest.h>

#include <cstdint>

#include "debug/core/qedi.h"
#include "peripherals/sysregs/tarnss_system_info.h"
#include "sysregs_bench.h"

namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using qfx::Tx_Result;
using sysregs_test::access;

// Binds the generic register bench to this block's factory, so each test states just the
// parameters it needs.
struct SystemInfoBench : sysregs_test::RegisterBlockBench {
    explicit SystemInfoBench(const loom::Params& params)
        : RegisterBlockBench(nms::create_TarnSS_SystemInfo_factory(), params) {
        // Started here, so each test can access the bus as soon as the bench exists.
        start();
    }
};

// Each row builds a fresh bench, because the parameters are given at construction.
TEST(SystemInfo, VersionAndConfigurationFollowThePlatformTypeAndCrypto) {
    struct Case {
        const char* platformType;
        const char* hasCrypto;
        uint32_t version;
        uint32_t config;
    };
    // Types 2 and 3 share one pair of values, and 0, 1 and 4 share the other. Crypto changes bit
    // 11 of SYS_CONFIG alone: 0x40030234 becomes 0x40030A34.
    const Case cases[] = {
        {"0", "false", 0x00041743, 0x00000031}, {"1", "true", 0x00041743, 0x00000831},
        {"2", "false", 0x22041743, 0x40030234}, {"2", "true", 0x22041743, 0x40030A34},
        {"3", "false", 0x22041743, 0x40030234}, {"4", "false", 0x00041743, 0x00000031},
    };
    for (const Case& c : cases) {
        // Names the failing row, since all rows run through the same two checks.
        SCOPED_TRACE(std::string(c.platformType) + " " + c.hasCrypto);
        SystemInfoBench bench(loom::Params{{"platform_type", c.platformType}, {"has_crypto", c.hasCrypto}});
        bench.cpu.readChecked("SYS_VERSION", access(0x000), c.version);
        bench.cpu.readChecked("SYS_CONFIG", access(0x004), c.config);
    }
}

TEST(SystemInfo, NarrowReadsTakeTheirLanesAndTheIdentificationIsItsOwn) {
    SystemInfoBench bench(loom::Params{{"platform_type", "2"}});
    // SYS_CONFIG at 0x004 is 0x40030234 for type 2, so its upper half, at 0x006, is 0x4003. The
    // next halfword, at 0x005, is refused as misaligned.
    bench.cpu.readChecked("halfword at 0x006", access(0x006, 2), 0x4003);
    bench.cpu.readChecked("halfword at 0x005", access(0x005, 2), 0, Tx_Result::ABORT);
    bench.cpu.readChecked("8-byte read", access(0x000, 8), 0, Tx_Result::ABORT);
    // Pairs of offset and expected word. The last, 0x008, lies just past the two registers and
    // reads as zero without an abort.
    const uint32_t identification[][2] = {{0xFD0, 0x04}, {0xFD4, 0},    {0xFE0, 0x58},
                                          {0xFE4, 0x88}, {0xFE8, 0x0B}, {0xFEC, 0},
                                          {0xFF0, 0x0D}, {0xFFC, 0xB1}, {0x008, 0}};
    for (const auto& [offset, value] : identification)
        bench.cpu.readChecked("offset " + std::to_string(offset), access(offset), value);
}

TEST(SystemInfo, WordWritesAreDroppedAndOtherWritesAbort) {
    SystemInfoBench bench(loom::Params{{"platform_type", "2"}});
    // The write is answered as a success although nothing is stored, so the read after it is what
    // proves the drop.
    bench.cpu.writeChecked("SYS_VERSION", access(0x000), 0);
    bench.cpu.readChecked("SYS_VERSION kept", access(0x000), 0x22041743);
    bench.cpu.writeChecked("byte write", access(0x000, 1), 0, Tx_Result::ABORT);
    bench.cpu.writeChecked("misaligned word", access(0x002), 0, Tx_Result::ABORT);
}

TEST(SystemInfo, TheDebuggerSeesTwoRegistersAndParameterWritesTakeEffectAtTheNextRead) {
    SystemInfoBench bench(loom::Params{{"platform_type", "2"}});
    periph_rig::DebugView view = bench.dut.debugView();
    EXPECT_EQ(view.registersIn("Default"), (std::vector<std::string>{"SYS_VERSION: ", "SYS_CONFIG: "}));
    EXPECT_EQ(view.readRegister("SYS_CONFIG"), 0x40030234u);
    // The debugger's write is dropped as well: the computed value still reads back.
    view.writeRegister("SYS_VERSION", 0x1234);
    EXPECT_EQ(view.readRegister("SYS_VERSION"), 0x22041743u);
    // Moving from type 2 to 4 and turning crypto on must show in the next bus reads, with no
    // restart between.
    EXPECT_EQ(view.writeParameter("platform_type", 4), quorix::QEDI_RET_OK);
    EXPECT_EQ(view.writeParameter("has_crypto", 1), quorix::QEDI_RET_OK);
    bench.cpu.readChecked("SYS_VERSION on 4", access(0x000), 0x00041743);
    bench.cpu.readChecked("SYS_CONFIG on 4 with crypto", access(0x004), 0x00000831);
    // 5 is past the highest accepted type. The refusal must leave the earlier 4 in place.
    EXPECT_EQ(view.writeParameter("platform_type", 5), quorix::QEDI_RET_BAD_VALUE);
    EXPECT_EQ(view.readParameter("platform_type"), 4);
}

}  // namespace
