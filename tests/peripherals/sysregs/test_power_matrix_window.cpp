// The system control block's window onto the power dependency control
// matrix, against the rig's memory slave: forwarded as one word access with
// the block's own attributes on platform types 2 and 3, read as 0 elsewhere,
// and a failed forward reported to the bus access that caused it.
#include <gtest/gtest.h>

#include <cstdint>

#include "system_control_bench.h"

namespace {

using qfx::Tx_Result;
using namespace sysregs_test;

// The flags expected on each forwarded access. The script's own accesses in that test carry flags
// 0, so this value must come from the block.
constexpr uint32_t kForwardedAttributes = 0x12;

// Stores the word with its lowest byte first, the order in which the block reads it back.
// 0xCAFE0123 at 0x204 becomes 23 01 FE CA, so the byte at 0x206 is 0xFE.
void storeWord(periph_rig::MemorySlave& slave, uint64_t address, uint32_t value) {
    for (uint32_t k = 0; k < 4; ++k) slave.bytes[address + k] = static_cast<uint8_t>(value >> (8 * k));
}

TEST(PowerMatrixWindow, ForwardedAsWordAccessesOnPlatformTypesTwoAndThree) {
    for (const char* platformType : {"2", "3"}) {
        SCOPED_TRACE(platformType);
        SystemControlBench bench(loom::Params{{"platform_type", platformType}});
        storeWord(bench.matrix, 0x204, 0xCAFE0123);
        // Master 3 makes this access, but the slave must see master id 0: the block forwards under
        // its own identity.
        bench.cpu.readChecked("0x204", access(0x204, 4, 3), 0xCAFE0123);
        // The byte read is widened to a word read at 0x204 and the byte is picked from the answer,
        // which is why the second expected record equals the first.
        bench.cpu.readChecked("byte at 0x206", access(0x206, 1), 0xFE);
        bench.cpu.writeChecked("0x24C", access(0x24C), 0x11223344);
        bench.cpu.readChecked("0x24C back", access(0x24C), 0x11223344);
        // Offsets 0x21C and 0x220 are answered with 0 by the block itself and add nothing to the
        // slave's record.
        bench.cpu.readChecked("0x21C is no window register", access(0x21C), 0);
        bench.cpu.readChecked("0x220 is no window register", access(0x220), 0);
        // Four of the six accesses reach the slave. The assertion also keeps the loop below within
        // the bounds of expected[].
        ASSERT_EQ(bench.matrix.accesses.size(), 4u);
        const periph_rig::SlaveAccess expected[] = {
            {false, 0x204, 4, kForwardedAttributes, 0},
            {false, 0x204, 4, kForwardedAttributes, 0},
            {true, 0x24C, 4, kForwardedAttributes, 0},
            {false, 0x24C, 4, kForwardedAttributes, 0},
        };
        for (size_t i = 0; i < bench.matrix.accesses.size(); ++i) {
            const periph_rig::SlaveAccess& seen = bench.matrix.accesses[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(seen.write, expected[i].write);
            EXPECT_EQ(seen.address, expected[i].address);
            EXPECT_EQ(seen.size, expected[i].size);
            EXPECT_EQ(seen.flags, expected[i].flags);
            EXPECT_EQ(seen.masterId, expected[i].masterId);
        }
    }
}

TEST(PowerMatrixWindow, ReadsZeroAndNeverReachesTheBusOnPlatformTypesZeroAndOne) {
    for (const char* platformType : {"0", "1"}) {
        SystemControlBench bench(loom::Params{{"platform_type", platformType}});
        // The slave holds a nonzero word, so a read of 0 proves that the block did not fetch it.
        storeWord(bench.matrix, 0x204, 0xCAFE0123);
        bench.cpu.readChecked("0x204", access(0x204), 0);
        bench.cpu.writeChecked("0x204", access(0x204), 0x5);
        EXPECT_TRUE(bench.matrix.accesses.empty()) << platformType;
    }
}

TEST(PowerMatrixWindow, AFailedForwardAbortsTheBusAccessThatCausedIt) {
    SystemControlBench bench(loom::Params{{"platform_type", "2"}});
    // The slave now fails the addresses of the window, while the block's own registers lie outside
    // this range.
    bench.matrix.failRange(0x200, 0x24F);
    bench.cpu.readChecked("read", access(0x208), 0, Tx_Result::ABORT);
    bench.cpu.writeChecked("write", access(0x208), 1, Tx_Result::ABORT);
    // Debug accesses are forwarded as well and report the failure in the same way.
    bench.cpu.readChecked("debugger's read", access(0x208, 4, 0, true), 0, Tx_Result::ABORT);
    bench.cpu.writeChecked("debugger's write", access(0x208, 4, 0, true), 1, Tx_Result::ABORT);
    // Every one of the four reached the slave, so the aborts come from the failed forward and not
    // from a check made before it.
    EXPECT_EQ(bench.matrix.accesses.size(), 4u);
    bench.cpu.readChecked("own registers unaffected", access(RESET_SYNDROME), 1);
}

}  // namespace
