/*
 * Tabulates the expected target of each address in the 32-bit space, together with the rule that
 * tells which platform types a row applies to. The rows ascend with inclusive bounds and leave
 * neither gap nor overlap from 0x00000000 to 0xFFFFFFFF, so an address lies in exactly one of
 * them; splitting a row must keep this. Many targets appear twice, as timer0 does at 0x40000000
 * and 0x50000000, and a change to one usually concerns its twin. A reader walks the table from
 * hlx200Map() and passes each row's condition to holds().
 */
#include "tests/platform/hlx200/hlx200_address_map.h"

namespace hlx200_test {

namespace {

// clang-format off
const std::vector<MapRange> kMap = {
    {0x00000000, 0x1FFFFFFF, "customer_ext_qfxbus_m", 0x0, kAlways, ""},
    {0x20000000, 0x20007FFF, "tarnss_internal_sram0.qfxbus", 0x0, kAlways, ""},
    {0x20008000, 0x2000FFFF, "tarnss_internal_sram1.qfxbus", 0x8000, kFullHlx200, "mem_switch_internal_sram"},
    {0x20010000, 0x20017FFF, "tarnss_internal_sram2.qfxbus", 0x10000, kFullHlx200, "mem_switch_internal_sram"},
    {0x20018000, 0x2001FFFF, "tarnss_internal_sram3.qfxbus", 0x18000, kFullHlx200, "mem_switch_internal_sram"},
    {0x20020000, 0x20FFFFFF, "internal_gorsel_tcm.qfxbus", 0x20000, kGorsel, "mem_switch_internal_gorsel_tcm"},
    {0x21000000, 0x2FFFFFFF, "customer_ext_qfxbus_m", 0x21000000, kAlways, ""},
    {0x30000000, 0x30007FFF, "tarnss_internal_sram0.qfxbus", 0x0, kAlways, ""},
    {0x30008000, 0x3000FFFF, "tarnss_internal_sram1.qfxbus", 0x8000, kFullHlx200, "mem_switch_internal_sram"},
    {0x30010000, 0x30017FFF, "tarnss_internal_sram2.qfxbus", 0x10000, kFullHlx200, "mem_switch_internal_sram"},
    {0x30018000, 0x3001FFFF, "tarnss_internal_sram3.qfxbus", 0x18000, kFullHlx200, "mem_switch_internal_sram"},
    {0x30020000, 0x30FFFFFF, "internal_gorsel_tcm.qfxbus", 0x20000, kGorsel, "mem_switch_internal_gorsel_tcm"},
    {0x31000000, 0x3FFFFFFF, "customer_ext_qfxbus_m", 0x31000000, kAlways, ""},
    {0x40000000, 0x40000FFF, "timer0.qfxbus", 0x0, kAlways, ""},
    {0x40001000, 0x40001FFF, "timer1.qfxbus", 0x0, kAlways, ""},
    {0x40002000, 0x40002FFF, "qwell_dualtimer.qfxbus", 0x0, kAlways, ""},
    {0x40003000, 0x40003FFF, "mhu0.qfxbus_s", 0x0, kAlways, ""},
    {0x40004000, 0x40004FFF, "mhu1.qfxbus_s", 0x0, kAlways, ""},
    {0x40005000, 0x4001EFFF, "aborted by tarnss_peripherals_subsystem", 0x0, kAlways, ""},
    {0x4001F000, 0x4001FFFF, "tarnss_cpuidentity.qfxbus_s", 0x0, kAlways, ""},
    {0x40020000, 0x40020FFF, "tarnss_systeminfo.qfxbus_s", 0x0, kAlways, ""},
    {0x40021000, 0x4002EFFF, "aborted by tarnss_peripherals_subsystem", 0x0, kAlways, ""},
    {0x4002F000, 0x4002FFFF, "s32k_timer.qfxbus", 0x0, kAlways, ""},
    {0x40030000, 0x4007FFFF, "aborted by tarnss_peripherals_subsystem", 0x0, kAlways, ""},
    {0x40080000, 0x40080FFF, "secure_control_register_block.qfxbus_nonsecure_tarnss", 0x0, kAlways, ""},
    {0x40081000, 0x40081FFF, "nonsecure_watchdog.qfxbus_s", 0x0, kAlways, ""},
    {0x40082000, 0x40087FFF, "aborted by tarnss_peripherals_subsystem", 0x0, kAlways, ""},
    {0x40088000, 0x4008CFFF, "unbound apb_ppc_tarnss_subsystem0.qfxbus_m[5]", 0x0, kAlways, ""},
    {0x4008D000, 0x4FFFFFFF, "customer_ext_qfxbus_m", 0x4008D000, kAlways, ""},
    {0x50000000, 0x50000FFF, "timer0.qfxbus", 0x0, kAlways, ""},
    {0x50001000, 0x50001FFF, "timer1.qfxbus", 0x0, kAlways, ""},
    {0x50002000, 0x50002FFF, "qwell_dualtimer.qfxbus", 0x0, kAlways, ""},
    {0x50003000, 0x50003FFF, "mhu0.qfxbus_s", 0x0, kAlways, ""},
    {0x50004000, 0x50004FFF, "mhu1.qfxbus_s", 0x0, kAlways, ""},
    {0x50005000, 0x5001EFFF, "aborted by tarnss_peripherals_subsystem", 0x0, kAlways, ""},
    {0x5001F000, 0x5001FFFF, "tarnss_cpuidentity.qfxbus_s", 0x0, kAlways, ""},
    {0x50020000, 0x50020FFF, "tarnss_systeminfo.qfxbus_s", 0x0, kAlways, ""},
    {0x50021000, 0x50021FFF, "tarnss_systemcontrol.qfxbus_s", 0x0, kAlways, ""},
    {0x50022000, 0x50022FFF, "sys_ppu.qfxbus_s", 0x0, kFullHlx200, "mem_switch_ppu"},
    {0x50023000, 0x50023FFF, "cpu0core_ppu.qfxbus_s", 0x0, kFullHlx200, "mem_switch_ppu"},
    {0x50024000, 0x50024FFF, "cpu0dbg_ppu.qfxbus_s", 0x0, kFullHlx200, "mem_switch_ppu"},
    {0x50025000, 0x50025FFF, "cpu1core_ppu.qfxbus_s", 0x0, kFullHlx200, "mem_switch_ppu"},
    {0x50026000, 0x50026FFF, "cpu1dbg_ppu.qfxbus_s", 0x0, kFullHlx200, "mem_switch_ppu"},
    {0x50027000, 0x50027FFF, "crypto_ppu.qfxbus_s", 0x0, kFullHlx200, "mem_switch_ppu"},
    {0x50028000, 0x50028FFF, "vardel_ppu.qfxbus_s", 0x0, kFullHlx200, "mem_switch_ppu"},
    {0x50029000, 0x50029FFF, "dbg_ppu.qfxbus_s", 0x0, kFullHlx200, "mem_switch_ppu"},
    {0x5002A000, 0x5002AFFF, "ram0_ppu.qfxbus_s", 0x0, kFullHlx200, "mem_switch_ppu"},
    {0x5002B000, 0x5002BFFF, "ram1_ppu.qfxbus_s", 0x0, kFullHlx200, "mem_switch_ppu"},
    {0x5002C000, 0x5002CFFF, "ram2_ppu.qfxbus_s", 0x0, kFullHlx200, "mem_switch_ppu"},
    {0x5002D000, 0x5002DFFF, "ram3_ppu.qfxbus_s", 0x0, kFullHlx200, "mem_switch_ppu"},
    {0x5002E000, 0x5002EFFF, "s32k_watchdog.qfxbus_s", 0x0, kAlways, ""},
    {0x5002F000, 0x5002FFFF, "s32k_timer.qfxbus", 0x0, kAlways, ""},
    {0x50030000, 0x5007FFFF, "aborted by tarnss_peripherals_subsystem", 0x0, kAlways, ""},
    {0x50080000, 0x50080FFF, "secure_control_register_block.qfxbus_secure_tarnss", 0x0, kAlways, ""},
    {0x50081000, 0x50081FFF, "secure_watchdog.qfxbus_s", 0x0, kAlways, ""},
    {0x50082000, 0x50082FFF, "aborted by tarnss_peripherals_subsystem", 0x0, kAlways, ""},
    {0x50083000, 0x50083FFF, "mpc_tarnss_internal_sram0.config_qfxbus_s", 0x0, kAlways, ""},
    {0x50084000, 0x50084FFF, "mpc_tarnss_internal_sram1.config_qfxbus_s", 0x0, kFullHlx200, "mem_switch_internal_sram_mpc"},
    {0x50085000, 0x50085FFF, "mpc_tarnss_internal_sram2.config_qfxbus_s", 0x0, kFullHlx200, "mem_switch_internal_sram_mpc"},
    {0x50086000, 0x50086FFF, "mpc_tarnss_internal_sram3.config_qfxbus_s", 0x0, kFullHlx200, "mem_switch_internal_sram_mpc"},
    {0x50087000, 0x50087FFF, "aborted by tarnss_peripherals_subsystem", 0x0, kAlways, ""},
    {0x50088000, 0x5008CFFF, "unbound apb_ppc_tarnss_subsystem0.qfxbus_m[5]", 0x0, kAlways, ""},
    {0x5008D000, 0xFFFFFFFF, "customer_ext_qfxbus_m", 0x5008D000, kAlways, ""},
};
// clang-format on

}  // namespace

// Tells whether a row with condition `when` applies on platform `type`. The conditions nest: type
// 4 satisfies all three, type 2 all but kGorsel, and other types only kAlways. On type 2 the row
// at 0x20008000 (tarnss_internal_sram1) therefore applies, while the one at 0x20020000
// (internal_gorsel_tcm) does not. A false result says only that the listed target is not to be
// expected; what such an address reaches instead is not recorded in the table.
bool holds(When when, uint32_t type) {
    switch (when) {
        case kAlways:
            return true;
        // Both types must stay listed. With 4 left out, the SRAM 1 to 3 and PPU rows would no
        // longer apply on the platform that also has the kGorsel rows.
        case kFullHlx200:
            return type == 2 || type == 4;
        // Type 4 lies above the 0 to 3 range of the board's own platform_type record.
        case kGorsel:
            return type == 4;
    }
    // Reached by a condition that has no case above. Its rows would then apply on no platform, so
    // a new condition needs its own case.
    return false;
}

// Gives the whole table, unfiltered. Callers have to combine it with holds(), or they would expect
// the type 4 rows on each platform. The vector is filled during static initialisation, so it must
// not be read from a static initialiser in another source file, where the order is not fixed.
const std::vector<MapRange>& hlx200Map() {
    // A reference to the one constant table, valid until the program ends, so callers may keep it
    // or pointers to its rows.
    return kMap;
}

}  // namespace hlx200_test
