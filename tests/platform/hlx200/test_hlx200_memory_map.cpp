// A resolver that knows only the HLX-200's rows, the children's types and the
// route filters' answers, from both bus inputs for every platform type,
// against the map transcribed in hlx200_address_map.h and the edge cases
// written out here; the live subsystem's routing is checked against the same
// map in test_hlx200_live_wiring.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/hlx200/hlx200_wiring.h"
#include "tests/platform/hlx200/hlx200_address_map.h"
#include "tests/platform/hlx200/hlx200_map.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using hlx200_test::hlx200Map;
using hlx200_test::hlx200Resolver;
using hlx200_test::holds;
using hlx200_test::MapRange;
using wiring_test::MapResolver;
using wiring_test::Resolution;

// Both inputs are expected to reach the same ends at the same addresses, so one map and one set of
// edge cases serve for both. Only the paths differ, by the first hops taken from qfxbus_s.
constexpr const char* kInputs[] = {"qfxbus_s", "dma_qfxbus_s"};

// Checks one address against its map range in up to three ways: where the access ends, the address
// seen there, and that the path avoids the warning memory.
void expectReaches(const MapResolver& resolver, const char* input, uint64_t address, const MapRange& range,
                   uint32_t type) {
    SCOPED_TRACE(std::string(input) + " type " + std::to_string(type) + " address " +
                 std::to_string(address));
    const Resolution reached = resolver.resolve(input, address);
    // On a platform type for which the range does not hold, its router must be the one that
    // aborts. There is no end address to compare then, so the remaining checks are skipped.
    if (!holds(range.when, type)) {
        EXPECT_EQ(reached.end, std::string("aborted by ") + range.router);
        return;
    }
    EXPECT_EQ(reached.end, range.end);
    // Some ranges abort on every type and have no address at the end to compare. The 7 is the
    // length of "aborted", so whatever router name follows is ignored. Ends that begin with
    // "unbound" do not match and still have their address checked.
    if (std::strncmp(range.end, "aborted", 7) != 0) {
        // The offset into the range carries over to the far side. For a range starting at
        // 0x40088000 that is seen as 0, address 0x4008CFFF arrives as 0x4FFF.
        EXPECT_EQ(reached.address, range.seenAtLow + (address - range.low));
    }
    EXPECT_EQ(std::count(reached.path.begin(), reached.path.end(), "bus_error_warning_memory.qfxbus"), 0);
}

TEST(HLX200MemoryMap, BothInputsReachTheMapOfEveryPlatformType) {
    for (uint32_t type = 0; type <= 4; ++type) {
        // What a route filter answers depends on the platform type, so each type needs its own
        // resolver. Both inputs can share it.
        const MapResolver resolver = hlx200Resolver(type);
        for (const char* input : kInputs) {
            for (const MapRange& range : hlx200Map()) {
                // Probes the first, middle and last address. Adding half the width to low gives
                // the middle: for 0x20000000 to 0x20007FFF it is 0x20003FFF. A range of one
                // address is simply probed three times.
                for (uint64_t address : {range.low, range.low + (range.high - range.low) / 2, range.high})
                    expectReaches(resolver, input, address, range, type);
            }
        }
    }
}

// Compares complete paths, so a missing, extra or reordered hop fails even when the access still
// ends at the right memory.
TEST(HLX200MemoryMap, OnlyTheProcessorsPassTheLabellerAndTheGatingFilter) {
    const MapResolver resolver = hlx200Resolver(2);
    const Resolution processors = resolver.resolve("qfxbus_s", 0x20000000);
    const Resolution dma = resolver.resolve("dma_qfxbus_s", 0x20000000);
    // The hops both inputs share, in the order an access meets them, from the decoder to the first
    // SRAM bank.
    const std::vector<std::string> chain = {"exclusive_monitor_decoder.qfxbus_s",
                                            "mpc_tarnss_internal_sram0.qfxbus_s",
                                            "exclusive_monitor_tarnss_internal_sram0.qfxbus_s",
                                            "acg_sram0.qfxbus_s", "tarnss_internal_sram0.qfxbus"};
    std::vector<std::string> labelled = {"idau_labeller.qfxbus_s",
                                         "secure_control_register_block.mem_gating_filter_in"};
    // The two extra hops come before the shared ones, so the chain is appended after them.
    labelled.insert(labelled.end(), chain.begin(), chain.end());
    EXPECT_EQ(processors.path, labelled);
    EXPECT_EQ(dma.path, chain);
    // The alias at 0x30000000 must take the same hops as 0x20000000 and not merely end at the same
    // bank.
    EXPECT_EQ(resolver.resolve("qfxbus_s", 0x30000000).path, labelled);
}

// An address written out by hand with its expected end, independent of the transcribed map. Each
// case runs from both inputs, so a port named in through must lie on both paths;
// idau_labeller.qfxbus_s, for example, would fail from the DMA side.
struct EdgeCase {
    uint64_t address;
    uint32_t type;
    // Takes one of four forms: a child and its port, "aborted by" and a router, "unbound" and a
    // master port, or the name of the subsystem's own output.
    const char* end;
    // The address on arrival at the end. It is 0 for aborted accesses, and unlike expectReaches
    // this test does compare it in that case.
    uint64_t seen;
    // A slave port the access passes, or null.
    const char* through;
};

// clang-format off
const EdgeCase kEdgeCases[] = {
    {0x20008000, 2, "tarnss_internal_sram1.qfxbus", 0x8000, "mpc_tarnss_internal_sram1.qfxbus_s"},
    {0x20008000, 4, "tarnss_internal_sram1.qfxbus", 0x8000, "tarnss_internal_sram_decoder.qfxbus_s"},
    {0x20008000, 0, "aborted by mem_switch_internal_sram", 0, nullptr},
    {0x20008000, 3, "aborted by mem_switch_internal_sram", 0, nullptr},
    {0x20020000, 4, "internal_gorsel_tcm.qfxbus", 0x20000, "mem_switch_internal_gorsel_tcm.qfxbus_s"},
    {0x20FFFFFF, 4, "internal_gorsel_tcm.qfxbus", 0xFFFFFF, nullptr},
    {0x20020000, 2, "aborted by mem_switch_internal_gorsel_tcm", 0, nullptr},
    {0x40000000, 0, "timer0.qfxbus", 0x0, "apb_ppc_tarnss_subsystem0.qfxbus_s[0]"},
    {0x50004FFF, 0, "mhu1.qfxbus_s", 0xFFF, "apb_ppc_tarnss_subsystem0.qfxbus_s[4]"},
    {0x4002F000, 1, "s32k_timer.qfxbus", 0x0, "apb_ppc_tarnss_subsystem1.qfxbus_s[0]"},
    {0x5002F000, 1, "s32k_timer.qfxbus", 0x0, "apb_ppc_tarnss_subsystem1.qfxbus_s[0]"},
    {0x50021000, 0, "tarnss_systemcontrol.qfxbus_s", 0x0, nullptr},
    {0x40021000, 0, "aborted by tarnss_peripherals_subsystem", 0, nullptr},
    {0x40022000, 2, "aborted by tarnss_peripherals_subsystem", 0, nullptr},
    {0x4002E000, 2, "aborted by tarnss_peripherals_subsystem", 0, nullptr},
    {0x40083000, 2, "aborted by tarnss_peripherals_subsystem", 0, nullptr},
    {0x40081000, 0, "nonsecure_watchdog.qfxbus_s", 0x0, nullptr},
    {0x50081000, 0, "secure_watchdog.qfxbus_s", 0x0, nullptr},
    {0x40080000, 0, "secure_control_register_block.qfxbus_nonsecure_tarnss", 0x0, nullptr},
    {0x50080000, 0, "secure_control_register_block.qfxbus_secure_tarnss", 0x0, nullptr},
    {0x40005000, 2, "aborted by tarnss_peripherals_subsystem", 0, nullptr},
    {0x4007FFFF, 2, "aborted by tarnss_peripherals_subsystem", 0, nullptr},
    {0x50087000, 2, "aborted by tarnss_peripherals_subsystem", 0, nullptr},
    {0x40088000, 0, "unbound apb_ppc_tarnss_subsystem0.qfxbus_m[5]", 0x0, "apb_ppc_tarnss_subsystem0.qfxbus_s[5]"},
    {0x5008CFFF, 0, "unbound apb_ppc_tarnss_subsystem0.qfxbus_m[5]", 0x4FFF, nullptr},
    {0x00000000, 2, "customer_ext_qfxbus_m", 0x00000000, "exclusive_squasher.qfxbus_s"},
    {0x1FFFFFFF, 2, "customer_ext_qfxbus_m", 0x1FFFFFFF, "qfxbusdecoder.qfxbus_s"},
    {0x21000000, 4, "customer_ext_qfxbus_m", 0x21000000, nullptr},
    {0x4008D000, 0, "customer_ext_qfxbus_m", 0x4008D000, nullptr},
    {0xFFFFFFFF, 3, "customer_ext_qfxbus_m", 0xFFFFFFFF, nullptr},
};
// clang-format on

TEST(HLX200MemoryMap, TheEdgeCasesHold) {
    for (const EdgeCase& c : kEdgeCases) {
        for (const char* input : kInputs) {
            SCOPED_TRACE(std::string(input) + " " + std::to_string(c.address) + " type " +
                         std::to_string(c.type));
            const Resolution reached = hlx200Resolver(c.type).resolve(input, c.address);
            EXPECT_EQ(reached.end, c.end);
            EXPECT_EQ(reached.address, c.seen);
            if (c.through != nullptr) {
                // The port may be anywhere on the path; its position is not checked.
                EXPECT_NE(std::find(reached.path.begin(), reached.path.end(), c.through), reached.path.end());
            }
        }
    }
}

}  // namespace
