/*
 * Builds the expected address maps of the board as flat lists of ranges. Each map starts from
 * literal memory ranges and then alternates gap rows with two offset tables, peripherals and
 * bridges, that are placed once in each alias region. The result ascends and covers 0x00000000 to
 * 0xFFFFFFFF without hole or overlap, so moving one bound means moving its neighbour too. Aborting
 * ranges are ordinary rows, recognised by how their end text begins.
 */
#include "tests/platform/board/board_address_maps.h"

#include <cstring>
#include <iterator>

namespace board_test {

namespace {

// These names have to keep the leading word "aborted": aborted() looks at nothing else to tell an
// aborting range from a slave port.
constexpr const char* kTqb2PeripheralAbort = "aborted by tqb2_peripherals";
constexpr const char* kTarnssAbort = "aborted by tarnss_customer_ext_decoder";
constexpr const char* kExpansionAbort = "aborted by tarnss_peripherals_expansion1";

// clang-format off
// Offsets in the TQB2 peripheral region, at 0x40000000 and 0x50000000.
const MapRange kTqb2Peripherals[] = {
    {0x000000, 0x000FFF, "tqb2_timer0.qfxbus", 0},
    {0x001000, 0x001FFF, "tqb2_timer1.qfxbus", 0},
    {0x002000, 0x002FFF, "tqb2_qwell_dualtimer.qfxbus", 0},
    {0x003000, 0x003FFF, kTqb2PeripheralAbort, 0},
    {0x004000, 0x004FFF, "UART0.qfxbus", 0},
    {0x005000, 0x005FFF, "UART1.qfxbus", 0},
    {0x006000, 0x006FFF, "UART2.qfxbus", 0},
    {0x007000, 0x007FFF, kTqb2PeripheralAbort, 0},
    {0x008000, 0x008FFF, "qwell_watchdog.qfxbus_s", 0},
    {0x009000, 0x00FFFF, kTqb2PeripheralAbort, 0},
    {0x010000, 0x010FFF, "GPIO0.qfxbus", 0},
    {0x011000, 0x011FFF, "GPIO1.qfxbus", 0},
    {0x012000, 0x012FFF, "GPIO2.qfxbus", 0},
    {0x013000, 0x013FFF, "GPIO3.qfxbus", 0},
    {0x014000, 0x017FFF, kTqb2PeripheralAbort, 0},
    {0x018000, 0x018FFF, "dma0.qfxbus_s", 0},
    {0x019000, 0x019FFF, "dma1.qfxbus_s", 0},
    {0x01A000, 0x01EFFF, kTqb2PeripheralAbort, 0},
    {0x01F000, 0x01FFFF, "qwell_sysctrl.qfxbus", 0},
    {0x020000, 0x020FFF, kTqb2PeripheralAbort, 0},
    {0x021000, 0x021FFF, "bs223_ssp_tqb2.qfxbus", 0},
    {0x022000, 0x022FFF, "touchscreen_interface.qfxbus", 0},
    {0x023000, 0x024FFF, "tqb2_audio.qfxbus", 0},
    {0x025000, 0x027FFF, "tqb2_uvo_dmac.qfxbus_s", 0},
    {0x028000, 0x028FFF, "fpga_sysctrl.qfxBus", 0},
    {0x029000, 0x02EFFF, kTqb2PeripheralAbort, 0},
    {0x02F000, 0x02FFFF, "VGA_interface.leds", 0},
    {0x030000, 0x113FFF, kTqb2PeripheralAbort, 0},
    {0x114000, 0x114FFF, "aborted by switch_tavi_dualtimer", 0, "tavi_dualtimer.qfxbus"},
    {0x115000, 0x1FFFFF, kTqb2PeripheralAbort, 0},
    {0x200000, 0x2FFFFF, "smsc_91c111.qfxbus", 0},
    {0x300000, 0xFFFFFF, kTqb2PeripheralAbort, 0},
    {0x1000000, 0x113FFFF, "VGA_interface.qfxbus", 0},
};

// Offsets in the Tarn peripheral region, at 0x40000000 and 0x50000000.
const MapRange kTarnssPeripherals[] = {
    {0x100000, 0x100FFF, "GPIO0.qfxbus", 0},
    {0x101000, 0x101FFF, "GPIO1.qfxbus", 0},
    {0x102000, 0x102FFF, "GPIO2.qfxbus", 0},
    {0x103000, 0x103FFF, "GPIO3.qfxbus", 0},
    {0x104000, 0x10FFFF, kExpansionAbort, 0},
    {0x110000, 0x110FFF, "dma0.qfxbus_s", 0},
    {0x111000, 0x111FFF, "dma1.qfxbus_s", 0},
    {0x112000, 0x112FFF, "dma2.qfxbus_s", 0},
    {0x113000, 0x113FFF, "aborted by switch_tavi_dualtimer", 0, "tavi_dualtimer.qfxbus"},
    {0x114000, 0x1FFFFF, kExpansionAbort, 0},
    {0x200000, 0x200FFF, "UART0.qfxbus", 0},
    {0x201000, 0x201FFF, "UART1.qfxbus", 0},
    {0x202000, 0x202FFF, "UART2.qfxbus", 0},
    {0x203000, 0x203FFF, "stub0.qfxbus", 0},
    {0x204000, 0x204FFF, "stub1.qfxbus", 0},
    {0x205000, 0x205FFF, "stub_spi0.qfxbus", 0},
    {0x206000, 0x206FFF, "bs223_ssp_tqb2.qfxbus", 0},
    {0x207000, 0x207FFF, "touchscreen_interface.qfxbus", 0},
    {0x208000, 0x208FFF, "stub_i2c1.qfxbus", 0},
    {0x209000, 0x20DFFF, "stub_spi2.qfxbus", 0},
    {0x20E000, 0x2FFFFF, kExpansionAbort, 0},
    {0x300000, 0x300FFF, "VGA_interface.leds", 0},
    {0x301000, 0x301FFF, "stub_i2s.qfxbus", 0},
    {0x302000, 0x302FFF, "fpga_sysctrl.qfxBus", 0},
    {0x303000, 0xFFFFFF, kExpansionAbort, 0},
    {0x1000000, 0x113FFFF, "VGA_interface.qfxbus", 0},
};

// Offsets of the streaming bridges, at 0x4FEE0000 and 0x5FEE0000, both maps.
const MapRange kBridges[] = {
    {0x00000, 0x0FFFF, "kpx_vsocket.qfxbus_s", 0},
    {0x10000, 0x1FFFF, "kpx_vio.qfxbus_s", 0},
    {0x20000, 0x2FFFF, "kpx_vsi0.qfxbus_s", 0},
    {0x30000, 0x3FFFF, "kpx_vsi1.qfxbus_s", 0},
    {0x40000, 0x4FFFF, "kpx_vsi2.qfxbus_s", 0},
    {0x50000, 0x5FFFF, "kpx_vsi3.qfxbus_s", 0},
    {0x60000, 0x6FFFF, "kpx_vsi4.qfxbus_s", 0},
    {0x70000, 0x7FFFF, "kpx_vsi5.qfxbus_s", 0},
    {0x80000, 0x8FFFF, "kpx_vsi6.qfxbus_s", 0},
    {0x90000, 0x9FFFF, "kpx_vsi7.qfxbus_s", 0},
};
// clang-format on

// `ranges` moved by `base`; the bridges' gap up to the region's end after them.
void appendAt(std::vector<MapRange>& map, uint64_t base, const std::vector<MapRange>& ranges) {
    // The loop variable is a copy, so the caller's list keeps its offsets and can be placed again
    // at the second base. Only the bounds move; atLow is the address the slave sees. With base
    // 0x40000000, offsets 0x004000 to 0x004FFF become 0x40004000 to 0x40004FFF, still with atLow
    // 0.
    for (MapRange range : ranges) {
        range.low += base;
        range.high += base;
        map.push_back(range);
    }
}

// The bridge windows stop at offset 0x9FFFF and the gap runs on to 0x11FFFF. At base 0x4FEE0000
// the gap is 0x4FF80000 to 0x4FFFFFFF, so the next row can begin exactly at 0x50000000. The abort
// name is a parameter because it differs between the two maps.
std::vector<MapRange> bridgesThenGap(const char* gapEnd) {
    std::vector<MapRange> ranges(std::begin(kBridges), std::end(kBridges));
    ranges.push_back({0xA0000, 0x11FFFF, gapEnd, 0});
    return ranges;
}

}  // namespace

// The atLow values express mirroring: 0x20400000, 0x30000000 and 0x30400000 all reach ssram2 with
// 0x20000000, as 0x20000000 itself does. `extraPsram` changes just the end of the 0x22000000 row,
// so both variants have the same number of rows.
std::vector<MapRange> tqb2Map(bool extraPsram) {
    const std::vector<MapRange> peripherals(std::begin(kTqb2Peripherals), std::end(kTqb2Peripherals));
    const std::vector<MapRange> bridges = bridgesThenGap(kTqb2PeripheralAbort);
    // clang-format off
    std::vector<MapRange> map = {
        {0x00000000, 0x003FFFFF, "ssram1.qfxbus", 0},
        {0x00400000, 0x007FFFFF, "ssram1.qfxbus", 0},
        {0x00800000, 0x0FFFFFFF, kTqb2Abort, 0},
        {0x10000000, 0x103FFFFF, "ssram1.qfxbus", 0},
        {0x10400000, 0x107FFFFF, "ssram1.qfxbus", 0},
        {0x10800000, 0x1FFFFFFF, kTqb2Abort, 0},
        {0x20000000, 0x203FFFFF, "ssram2.qfxbus", 0x20000000},
        {0x20400000, 0x207FFFFF, "ssram2.qfxbus", 0x20000000},
        {0x20800000, 0x20FFFFFF, kTqb2Abort, 0},
        {0x21000000, 0x21FFFFFF, "PSRAM.qfxbus", 0x21000000},
        {0x22000000, 0x22FFFFFF, extraPsram ? "PSRAM.qfxbus" : kTqb2Abort, 0x22000000},
        {0x23000000, 0x2FFFFFFF, kTqb2Abort, 0},
        {0x30000000, 0x303FFFFF, "ssram2.qfxbus", 0x20000000},
        {0x30400000, 0x307FFFFF, "ssram2.qfxbus", 0x20000000},
        {0x30800000, 0x3FFFFFFF, kTqb2Abort, 0},
    };
    appendAt(map, 0x40000000, peripherals);
    map.push_back({0x41140000, 0x48006FFF, kTqb2Abort, 0});
    map.push_back({0x48007000, 0x48007FFF, "tqb2_secure_control_register_block.qfxbus_nonsecure_tqb2", 0});
    map.push_back({0x48008000, 0x4FEDFFFF, kTqb2Abort, 0});
    appendAt(map, 0x4FEE0000, bridges);
    appendAt(map, 0x50000000, peripherals);
    map.push_back({0x51140000, 0x58006FFF, kTqb2Abort, 0});
    // The two alias regions differ here: this port has five 4 KiB pages, 0x58007000 to 0x5800BFFF,
    // where its counterpart at 0x48007000 has one. The rows around the control block are therefore
    // written out for each region.
    map.push_back({0x58007000, 0x5800BFFF, "tqb2_secure_control_register_block.qfxbus_secure_tqb2", 0});
    map.push_back({0x5800C000, 0x5FEDFFFF, kTqb2Abort, 0});
    appendAt(map, 0x5FEE0000, bridges);
    map.push_back({0x60000000, 0x60FFFFFF, "PSRAM_Z16.qfxbus", 0});
    map.push_back({0x61000000, 0xFFFFFFFF, kTqb2Abort, 0});
    // clang-format on
    return map;
}

// Here the two 2 MiB halves of ssram2 keep distinct slave addresses, 0x28000000 and 0x28200000,
// and the ranges from 0x38000000 repeat them. In the TQB2 map the upper range of ssram2 receives
// the same address as the lower one.
std::vector<MapRange> tarnssMap() {
    const std::vector<MapRange> peripherals(std::begin(kTarnssPeripherals), std::end(kTarnssPeripherals));
    const std::vector<MapRange> bridges = bridgesThenGap("aborted by tarnss_customer_vsi_decoder");
    // clang-format off
    std::vector<MapRange> map = {
        {0x00000000, 0x003FFFFF, "ssram1.qfxbus", 0},
        {0x00400000, 0x007FFFFF, "ssram1.qfxbus", 0},
        {0x00800000, 0x0FFFFFFF, kTarnssAbort, 0},
        {0x10000000, 0x103FFFFF, "ssram1.qfxbus", 0},
        {0x10400000, 0x107FFFFF, "ssram1.qfxbus", 0},
        {0x10800000, 0x27FFFFFF, kTarnssAbort, 0},
        {0x28000000, 0x281FFFFF, "ssram2.qfxbus", 0x28000000},
        {0x28200000, 0x283FFFFF, "ssram2.qfxbus", 0x28200000},
        {0x28400000, 0x37FFFFFF, kTarnssAbort, 0},
        {0x38000000, 0x381FFFFF, "ssram2.qfxbus", 0x28000000},
        {0x38200000, 0x383FFFFF, "ssram2.qfxbus", 0x28200000},
        {0x38400000, 0x400FFFFF, kTarnssAbort, 0},
    };
    appendAt(map, 0x40000000, peripherals);
    map.push_back({0x41140000, 0x4FEDFFFF, kTarnssAbort, 0});
    appendAt(map, 0x4FEE0000, bridges);
    // The peripheral table of this map begins at offset 0x100000. Before its first placement the
    // preceding gap already runs up to 0x400FFFFF; here the bridges end at 0x4FFFFFFF, so the
    // first 1 MiB needs a row of its own.
    map.push_back({0x50000000, 0x500FFFFF, kTarnssAbort, 0});
    appendAt(map, 0x50000000, peripherals);
    map.push_back({0x51140000, 0x58006FFF, kTarnssAbort, 0});
    map.push_back({0x58007000, 0x58007FFF, "mpc_tarnss_ssram1.config_qfxbus_s", 0});
    map.push_back({0x58008000, 0x58008FFF, "mpc_tarnss_ssram2.config_qfxbus_s", 0});
    map.push_back({0x58009000, 0x58009FFF, "mpc_tarnss_ssram3.config_qfxbus_s", 0});
    map.push_back({0x5800A000, 0x5FEDFFFF, kTarnssAbort, 0});
    appendAt(map, 0x5FEE0000, bridges);
    map.push_back({0x60000000, 0x80FFFFFF, kTarnssAbort, 0});
    // This range is 0x2000000 bytes, which is 32 MiB. Another size would move its upper bound and
    // the start of the next row together.
    map.push_back({0x81000000, 0x82FFFFFF, "PSRAM.qfxbus", 0x81000000});
    map.push_back({0x83000000, 0xDFFFFFFF, "aborted by exclusive_monitor_decoder_tarnss", 0});
    map.push_back({0xE0000000, 0xFFFFFFFF, kTarnssAbort, 0});
    // clang-format on
    return map;
}

// Seven is the length of "aborted", so the decoder name after it does not matter. The pointer must
// not be null. onTypeThree is not consulted: the switch_tavi_dualtimer row counts as aborted
// although it names a slave port for platform type 3.
bool aborted(const char* end) {
    return std::strncmp(end, "aborted", 7) == 0;
}

}  // namespace board_test
