// The board's TQB2 and Tarn maps as its rows give them: a resolver that
// knows only the rows, the children's types and the route filters' answers
// of a board built with given parameter values follows each entry port,
// against the maps transcribed in board_address_maps.h and the edge cases
// written out here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/board/board_address_maps.h"
#include "tests/platform/board/board_map.h"

namespace {

using board_test::aborted;
using board_test::boardResolver;
using board_test::kTqb2Abort;
using board_test::MapRange;
using board_test::tarnssMap;
using board_test::tqb2Map;
using wiring_test::MapResolver;
using wiring_test::Resolution;

// Hops no access of the Tarn map takes: windows covered by later ones or
// behind a switch output that is never chosen.
const std::pair<const char*, const char*> kHopsNeverTaken[] = {
    {"exclusive_monitor_decoder_tarnss.qfxbus_s", "exclusive_monitor_psram_tarnss.qfxbus_s"},
    {"tarnss_busdecoder.qfxbus_s", "PSRAM.qfxbus"},
    {"tarnss_customer_ext_decoder.qfxbus_s", "exclusive_monitor_psram_tarnss.qfxbus_s"},
    {"mem_switch_extra_psram_tarnss.qfxbus_s", "tarnss_busdecoder.qfxbus_s"},
    {"tarnss_busdecoder.qfxbus_s", "expansion_warning_memory.qfxbus"},
    {"tarnss_peripherals_expansion1.qfxbus_s", "smsc_91c111.qfxbus"},
};

// The map from one entry, at the low, middle and high address of each range.
void expectMap(const MapResolver& resolver, const char* instance, const char* port,
               const std::vector<MapRange>& map, int platformType) {
    // Lowest address not yet covered by the ranges seen so far. It starts at 0, so the first range
    // has to begin there, and it is 64 bits wide so that stepping past a range ending at
    // 0xFFFFFFFF gives 0x100000000 instead of wrapping to 0.
    uint64_t next = 0;
    for (const MapRange& range : map) {
        // Equality makes the order of the ranges part of the check: an overlap or a range out of
        // order fails here as well as a gap.
        EXPECT_EQ(range.low, next) << "the map leaves a gap";
        next = range.high + 1;
        // A range without an onTypeThree end has the same end on every platform type; where one is
        // given, it replaces the usual end on type 3 only.
        const char* end = platformType == 3 && range.onTypeThree ? range.onTypeThree : range.end;
        // The midpoint is taken as an offset from low, so 0x0 to 0xFFF is probed at 0x0, 0x7FF and
        // 0xFFF. The probes are byte addresses and need not be word-aligned; in a range of a
        // single address all three coincide.
        for (uint64_t address : {range.low, range.low + (range.high - range.low) / 2, range.high}) {
            SCOPED_TRACE(std::string(instance) + "." + port + " type " + std::to_string(platformType) +
                         " address " + std::to_string(address));
            const Resolution reached = resolver.resolveFrom(instance, port, address);
            // An abort is compared by its full text, which names the router that refused the
            // access, so an abort at the wrong decoder fails too.
            EXPECT_EQ(reached.end, end);
            if (!aborted(end)) {
                // The offset into the range is carried over to the end: with low 0x00400000 and
                // atLow 0, the address 0x00400010 has to arrive as 0x10. An aborted access has no
                // such address to compare.
                EXPECT_EQ(reached.address, range.atLow + (address - range.low));
            }
            // Starts at 1 because each step is compared with the one before it. Only direct
            // neighbours count as a hop, so both ports of a forbidden pair may appear in a path as
            // long as another port lies between them.
            for (size_t i = 1; i < reached.path.size(); ++i) {
                for (const auto& [from, to] : kHopsNeverTaken)
                    EXPECT_FALSE(reached.path[i - 1] == from && reached.path[i] == to)
                        << from << " to " << to;
            }
        }
    }
    // The last range has to end at 0xFFFFFFFF. An empty map fails here, since next is then still
    // 0.
    EXPECT_EQ(next, uint64_t{1} << 32);
}

// The four entries share one resolver and one expected map, so a difference in how the board
// routes the processors' port and a DMA controller shows up as a failure of that entry alone,
// named by the scoped trace.
TEST(BoardMemoryMap, TheProcessorsAndTheDmaControllersSeeTheTqb2MapOnPlatformTypeZero) {
    const MapResolver resolver = boardResolver({{"platform_type", "0"}});
    const std::vector<MapRange> map = tqb2Map(true);
    expectMap(resolver, "", "qfxbus", map, 0);
    expectMap(resolver, "tqb2_uvo_dmac", "qfxbus_m0", map, 0);
    expectMap(resolver, "dma0", "qfxbus0_m", map, 0);
    expectMap(resolver, "dma1", "qfxbus0_m", map, 0);
}

// On type 3 the UVO controller still goes through the board's own decoders, while the other
// entries end at the subsystem. The two single probes tell its slave ports apart: the processors'
// port arrives at qfxbus_s, dma1 at dma_qfxbus_s.
TEST(BoardMemoryMap, TheUvoControllerAloneKeepsTheTqb2MapOnTheTaviPlatformType) {
    const MapResolver resolver = boardResolver({{"platform_type", "3"}});
    expectMap(resolver, "tqb2_uvo_dmac", "qfxbus_m0", tqb2Map(false), 3);
    EXPECT_EQ(resolver.resolve("qfxbus", 0x00000010).end, "hlx200.qfxbus_s");
    EXPECT_EQ(resolver.resolveFrom("dma1", "qfxbus0_m", 0x00000010).end, "hlx200.dma_qfxbus_s");
}

// One transcribed map serves all three types. The type passed on to expectMap selects the
// onTypeThree ends, and the resolver is rebuilt on each pass because the platform type is a
// parameter of the board it is built from.
TEST(BoardMemoryMap, TheSubsystemSeesTheTarnMapOnTheOtherPlatformTypes) {
    const std::vector<MapRange> map = tarnssMap();
    for (int type = 1; type <= 3; ++type) {
        const MapResolver resolver = boardResolver({{"platform_type", std::to_string(type)}});
        expectMap(resolver, "hlx200", "customer_ext_qfxbus_m", map, type);
    }
}

// One address followed from one entry port, on a board built with the row's own platform type and
// extra PSRAM size. An empty instance means a port of the board itself.
struct EdgeCase {
    const char* title;
    const char* platformType;
    const char* extraPsramSize;
    const char* instance;
    const char* port;
    uint64_t address;
    // The slave port reached as "instance.port", or the abort text with the router that gives it.
    const char* end;
    // The address as the end receives it, which depends on the route: 0x00400010 arrives at ssram1
    // as 0x10, while 0x21000100 would keep its full value at the PSRAM. It is not compared for an
    // aborted access.
    uint64_t at;
    // A slave port the access passes, or empty.
    const char* through;
};

// In the Tarn map the extra PSRAM begins at 0x81000000, so this size makes 0x82FFFFFF its last
// byte and 0x83000000 the first aborted address. Likewise the largest size used below, 0x5F000000,
// ends at 0xDFFFFFFF.
constexpr const char* kSize32M = "0x2000000";

// clang-format off
const EdgeCase kEdgeCases[] = {
    {"the newest window wins: 0x00400000 is ssram1's first cell", "0", kSize32M, "", "qfxbus", 0x00400000, "ssram1.qfxbus", 0x0, "tqb2_mpc_tarnss_ssram1.qfxbus_s"},
    {"0x22000000 takes the extra-PSRAM switch", "0", kSize32M, "", "qfxbus", 0x22000000, "PSRAM.qfxbus", 0x22000000, "exclusive_monitor_switch_extra_psram_tqb2.qfxbus_s"},
    {"0x21000000 takes the TQB2 monitor decoder", "0", kSize32M, "", "qfxbus", 0x21000000, "PSRAM.qfxbus", 0x21000000, "exclusive_monitor_decoder_tqb2.qfxbus_s"},
    {"offset 0x13000 of the expansion decoder is the TAVI timer's switch", "3", kSize32M, "hlx200", "customer_ext_qfxbus_m", 0x40113000, "tavi_dualtimer.qfxbus", 0x0, "switch_tavi_dualtimer.qfxbus_s"},
    {"and no device without the TAVI platform type", "1", kSize32M, "hlx200", "customer_ext_qfxbus_m", 0x40113000, "aborted by switch_tavi_dualtimer", 0, ""},
    {"ssram1 alias 0x00000010 in the TQB2 map", "0", kSize32M, "", "qfxbus", 0x00000010, "ssram1.qfxbus", 0x10, "tqb2_exclusive_monitor_zbtsram1.qfxbus_s"},
    {"ssram1 alias 0x00400010 in the TQB2 map", "0", kSize32M, "", "qfxbus", 0x00400010, "ssram1.qfxbus", 0x10, ""},
    {"ssram1 alias 0x10000010 in the TQB2 map", "0", kSize32M, "", "qfxbus", 0x10000010, "ssram1.qfxbus", 0x10, ""},
    {"ssram1 alias 0x10400010 in the TQB2 map", "0", kSize32M, "", "qfxbus", 0x10400010, "ssram1.qfxbus", 0x10, ""},
    {"ssram1 alias 0x00000010 in the Tarn map", "1", kSize32M, "hlx200", "customer_ext_qfxbus_m", 0x00000010, "ssram1.qfxbus", 0x10, "mpc_tarnss_ssram1.qfxbus_s"},
    {"ssram1 alias 0x00400010 in the Tarn map", "1", kSize32M, "hlx200", "customer_ext_qfxbus_m", 0x00400010, "ssram1.qfxbus", 0x10, "exclusive_monitor_zbtsram1.qfxbus_s"},
    {"ssram1 alias 0x10000010 in the Tarn map", "1", kSize32M, "hlx200", "customer_ext_qfxbus_m", 0x10000010, "ssram1.qfxbus", 0x10, ""},
    {"ssram1 alias 0x10400010 in the Tarn map", "1", kSize32M, "hlx200", "customer_ext_qfxbus_m", 0x10400010, "ssram1.qfxbus", 0x10, ""},
    {"ssram2 alias 0x20000010", "0", kSize32M, "", "qfxbus", 0x20000010, "ssram2.qfxbus", 0x20000010, "tqb2_exclusive_monitor_zbtsram2.qfxbus_s"},
    {"ssram2 alias 0x20400010", "0", kSize32M, "", "qfxbus", 0x20400010, "ssram2.qfxbus", 0x20000010, ""},
    {"ssram2 alias 0x30000010", "0", kSize32M, "", "qfxbus", 0x30000010, "ssram2.qfxbus", 0x20000010, ""},
    {"ssram2 alias 0x30400010", "0", kSize32M, "", "qfxbus", 0x30400010, "ssram2.qfxbus", 0x20000010, ""},
    {"the Tarn map uses other cells of ssram2", "2", kSize32M, "hlx200", "customer_ext_qfxbus_m", 0x38200010, "ssram2.qfxbus", 0x28200010, "mpc_tarnss_ssram3.qfxbus_s"},
    {"no extra PSRAM: 0x22000000 is aborted", "0", "0", "", "qfxbus", 0x22000000, kTqb2Abort, 0, ""},
    {"32 MiB: the last byte of the extra PSRAM", "1", kSize32M, "hlx200", "customer_ext_qfxbus_m", 0x82FFFFFF, "PSRAM.qfxbus", 0x82FFFFFF, "tarnss_extra_psram_busdecoder.qfxbus_s"},
    {"32 MiB: the byte beyond it", "1", kSize32M, "hlx200", "customer_ext_qfxbus_m", 0x83000000, "aborted by exclusive_monitor_decoder_tarnss", 0, ""},
    {"the largest size reaches the whole range", "1", "0x5F000000", "hlx200", "customer_ext_qfxbus_m", 0xDFFFFFFF, "PSRAM.qfxbus", 0xDFFFFFFF, ""},
    {"the largest size from its first byte", "2", "0x5F000000", "hlx200", "customer_ext_qfxbus_m", 0x81000000, "PSRAM.qfxbus", 0x81000000, ""},
    {"no extra PSRAM in the Tarn map", "1", "0", "hlx200", "customer_ext_qfxbus_m", 0x81000000, "aborted by exclusive_monitor_decoder_tarnss", 0, ""},
    {"a size ending inside a page: that page is PSRAM", "1", "0x2001000", "hlx200", "customer_ext_qfxbus_m", 0x83000FFF, "PSRAM.qfxbus", 0x83000FFF, ""},
    {"and the next page is not", "1", "0x2001000", "hlx200", "customer_ext_qfxbus_m", 0x83001000, "aborted by exclusive_monitor_decoder_tarnss", 0, ""},
    {"the UVO controller on type 1: no extra PSRAM", "1", kSize32M, "tqb2_uvo_dmac", "qfxbus_m0", 0x22000000, kTqb2Abort, 0, ""},
    {"the UVO controller on type 1: PSRAM", "1", kSize32M, "tqb2_uvo_dmac", "qfxbus_m0", 0x21000000, "PSRAM.qfxbus", 0x21000000, ""},
    {"the UVO controller on type 3 reaches the TAVI timer", "3", kSize32M, "tqb2_uvo_dmac", "qfxbus_m0", 0x40114000, "tavi_dualtimer.qfxbus", 0x0, ""},
    {"the Ethernet controller through the PSRAM's monitor", "0", kSize32M, "", "qfxbus", 0x40200000, "smsc_91c111.qfxbus", 0x0, "exclusive_monitor_psram.qfxbus_s"},
    {"its secure copy likewise", "0", kSize32M, "", "qfxbus", 0x50200004, "smsc_91c111.qfxbus", 0x4, "exclusive_monitor_psram.qfxbus_s"},
    {"the processors enter the subsystem on type 1", "1", kSize32M, "", "qfxbus", 0x40200000, "hlx200.qfxbus_s", 0x40200000, ""},
    {"dma0 enters the subsystem on type 2", "2", kSize32M, "dma0", "qfxbus0_m", 0x00000010, "hlx200.dma_qfxbus_s", 0x10, "dma0_securitymodifier.qfxbus_s"},
    {"dma2 enters the subsystem on type 0", "0", kSize32M, "dma2", "qfxbus0_m", 0x00000010, "hlx200.dma_qfxbus_s", 0x10, "dma2_idau_labeller.qfxbus_s"},
    {"dma3 enters the subsystem on type 0", "0", kSize32M, "dma3", "qfxbus0_m", 0x20000000, "hlx200.dma_qfxbus_s", 0x20000000, ""},
    {"the expansion controller's input 3 (dma3) is reached at no address", "2", kSize32M, "hlx200", "customer_ext_qfxbus_m", 0x50113000, "aborted by switch_tavi_dualtimer", 0, ""},
};
// clang-format on

TEST(BoardMemoryMap, TheEdgeCasesOfBothMaps) {
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.title);
        // Built anew for each row, since both parameters are fixed when the board is built.
        const MapResolver resolver =
            boardResolver({{"platform_type", c.platformType}, {"extra_psram_size", c.extraPsramSize}});
        const Resolution reached = resolver.resolveFrom(c.instance, c.port, c.address);
        EXPECT_EQ(reached.end, c.end);
        if (!aborted(c.end)) {
            EXPECT_EQ(reached.address, c.at);
        }
        // The end alone can't tell two routes to one memory apart: 0x21000000 and 0x22000000 both
        // end at the PSRAM on type 0, but one passes the TQB2 monitor decoder and the other the
        // extra-PSRAM switch. The port may stand anywhere in the path.
        if (*c.through != '\0') {
            EXPECT_NE(std::find(reached.path.begin(), reached.path.end(), c.through), reached.path.end());
        }
    }
}

}  // namespace
