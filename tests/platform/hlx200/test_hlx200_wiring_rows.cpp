// The HLX-200's wiring rows against their tables, written as the tables
// give them: each row number once, its ends and loop range, each window's
// decoder and four values, and the windows per decoder.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>

#include "platform/hlx200/hlx200_wiring.h"

namespace {

namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using gen::hlx200::kWiringRows;

// Checks the wiring data by turning it back into text. Each row of kWiringRows is rendered as a
// line of a table and compared with the line at the same index in kTabledRows, so both must stay
// in the same order and a changed row needs its line changed too. Small helpers write the cells
// for instances, ports and addresses, and a window's decoder is compared separately because the
// line doesn't contain it. Two further tests look at the rows as a whole: how many windows each
// decoder has, and whether the wiring steps cover the rows without gap or overlap.
struct TabledRow {
    // The decoder of a window row, empty for a link.
    const char* decoder;
    // The full text of the row, compared character by character, so spaces, backquotes and the
    // case of hex digits all count. A link has five cells: number, source instance and port,
    // target instance and port. A window has seven: number, two address ranges of two cells each,
    // then target instance and port.
    const char* line;
};

// clang-format off
const TabledRow kTabledRows[] = {
    {"", "| 1 | subsystem | `master_clock` | `clockdivider` | `clk_in` |"},
    {"", "| 2 | `clockdivider` | `clk_out` | `qwell_dualtimer` | `clock` |"},
    {"", "| 3 | `clockdivider` | `clk_out` | `timer0` | `clock` |"},
    {"", "| 4 | `clockdivider` | `clk_out` | `timer1` | `clock` |"},
    {"", "| 5 | `clockdivider` | `clk_out` | `secure_watchdog` | `clk_in` |"},
    {"", "| 6 | `clockdivider` | `clk_out` | `nonsecure_watchdog` | `clk_in` |"},
    {"", "| 7 | subsystem | `master_clock` | `clock32kHz` | `clk_in` |"},
    {"", "| 8 | `clock32kHz` | `clk_out` | `s32k_timer` | `clock` |"},
    {"", "| 9 | `clock32kHz` | `clk_out` | `s32k_watchdog` | `clk_in` |"},
    {"", "| 10 | `s32k_timer` | `irq_out` | `signal_router` | `s32k_timer` |"},
    {"", "| 11 | `s32k_watchdog` | `reset_out` | `tarnss_systemcontrol` | `slow_clock_watchdog_reset_request` |"},
    {"", "| 12 | `s32k_watchdog` | `irq_out` | `nmi_or_gate` | `input`[0] |"},
    {"", "| 13 | `secure_watchdog` | `reset_out` | `tarnss_systemcontrol` | `secure_watchdog_reset_request` |"},
    {"", "| 14 | `secure_watchdog` | `irq_out` | `nmi_or_gate` | `input`[1] |"},
    {"", "| 15 | `nonsecure_watchdog` | `reset_out` | `tarnss_systemcontrol` | `nonsecure_watchdog_reset_request` |"},
    {"", "| 16 | `nonsecure_watchdog` | `reset_out` | `signal_router` | `watchdog_ns_reset_req` |"},
    {"", "| 17 | `nonsecure_watchdog` | `irq_out` | `signal_router` | `watchdog_ns_interrupt` |"},
    {"", "| 18 | `nmi_or_gate` | `output` | subsystem | `NMI` |"},
    {"", "| 19 | `timer0` | `irq_out` | `signal_router` | `timer_0` |"},
    {"", "| 20 | `timer1` | `irq_out` | `signal_router` | `timer_1` |"},
    {"", "| 21 | `qwell_dualtimer` | `irq_out0` | `signal_router` | `dual_timer` |"},
    {"", "| 22 | `qwell_dualtimer` | `irq_out1` | `signal_router` | `dual_timer` |"},
    {"", "| 23 | `mhu0` | `intr_out`[0] | `signal_router` | `mhu0_to_cpu0` |"},
    {"", "| 24 | `mhu0` | `intr_out`[1] | `signal_router` | `mhu0_to_cpu1` |"},
    {"", "| 25 | `mhu1` | `intr_out`[0] | `signal_router` | `mhu1_to_cpu0` |"},
    {"", "| 26 | `mhu1` | `intr_out`[1] | `signal_router` | `mhu1_to_cpu1` |"},
    {"", "| 27 | `secure_control_register_block` | `mpc_out` | `signal_router` | `mpc_combined` |"},
    {"", "| 28 | `secure_control_register_block` | `ppc_out` | `signal_router` | `ppc_combined` |"},
    {"", "| 29 | `secure_control_register_block` | `msc_out` | `signal_router` | `msc_combined` |"},
    {"", "| 30 | `signal_router` | `IRQ0`[i] | subsystem | `IRQ0`[i] (i = 0 to 127) |"},
    {"", "| 31 | `signal_router` | `IRQ1`[i] | subsystem | `IRQ1`[i] (i = 0 to 127) |"},
    {"", "| 32 | `secure_control_register_block` | `dma0_secure` | subsystem | `dma0_secure` |"},
    {"", "| 33 | `secure_control_register_block` | `dma1_secure` | subsystem | `dma1_secure` |"},
    {"", "| 34 | `secure_control_register_block` | `dma2_secure` | subsystem | `dma2_secure` |"},
    {"", "| 35 | `secure_control_register_block` | `dma3_secure` | subsystem | `dma3_secure` |"},
    {"", "| 36 | subsystem | `msc_in`[i] | `secure_control_register_block` | `msc_in`[i] (i = 0 to 31) |"},
    {"", "| 37 | subsystem | `ppc_in`[i] | `secure_control_register_block` | `ppc_in`[i] (i = 0 to 31) |"},
    {"", "| 38 | subsystem | `mpc_in`[i] | `secure_control_register_block` | `mpc_in`[i] (i = 0 to 31) |"},
    {"", "| 39 | `mpc_tarnss_internal_sram0` | `mpc_irq` | `secure_control_register_block` | `mpc_in`[0] |"},
    {"", "| 40 | `mpc_tarnss_internal_sram1` | `mpc_irq` | `secure_control_register_block` | `mpc_in`[1] |"},
    {"", "| 41 | `mpc_tarnss_internal_sram2` | `mpc_irq` | `secure_control_register_block` | `mpc_in`[2] |"},
    {"", "| 42 | `mpc_tarnss_internal_sram3` | `mpc_irq` | `secure_control_register_block` | `mpc_in`[3] |"},
    {"", "| 43 | `tarnss_systemcontrol` | `dbgen_out` | subsystem | `dbgen_out` |"},
    {"", "| 44 | `tarnss_systemcontrol` | `niden_out` | subsystem | `niden_out` |"},
    {"", "| 45 | `tarnss_systemcontrol` | `spiden_out` | subsystem | `spiden_out` |"},
    {"", "| 46 | `tarnss_systemcontrol` | `spniden_out` | subsystem | `spniden_out` |"},
    {"", "| 47 | `tarnss_systemcontrol` | `cpuwait_out`[0] | subsystem | `cpuwait_out`[0] |"},
    {"", "| 48 | `tarnss_systemcontrol` | `cpuwait_out`[1] | subsystem | `cpuwait_out`[1] |"},
    {"", "| 49 | `tarnss_systemcontrol` | `wicenable_out`[i] | subsystem | `wicenable_out`[i] (i = 0 to 1) |"},
    {"", "| 50 | `tarnss_systemcontrol` | `initsvtor`[i] | subsystem | `initsvtor`[i] (i = 0 to 1) |"},
    {"", "| 51 | subsystem | `sysresetreq`[0] | `tarnss_systemcontrol` | `system_reset_cpu0_reset_request` |"},
    {"", "| 52 | subsystem | `sysresetreq`[1] | `tarnss_systemcontrol` | `system_reset_cpu1_reset_request` |"},
    {"", "| 53 | subsystem | `lockup`[0] | `tarnss_systemcontrol` | `lockup_cpu0_reset_request` |"},
    {"", "| 54 | subsystem | `lockup`[1] | `tarnss_systemcontrol` | `lockup_cpu1_reset_request` |"},
    {"", "| 55 | subsystem | `external_warm_reset_request` | `tarnss_systemcontrol` | `external_warm_reset_request` |"},
    {"", "| 56 | `tarnss_systemcontrol` | `po_reset` | subsystem | `po_reset` |"},
    {"", "| 57 | `tarnss_systemcontrol` | `warm_reset` | subsystem | `warm_reset` |"},
    {"", "| 58 | `tarnss_systemcontrol` | `pdcm_qfxbus_m` | `pdcm` | `qfxbus_s` |"},
    {"", "| 59 | subsystem | `sleeping`[0] | `cpu0core_ppu` | `standbywfi` |"},
    {"", "| 60 | subsystem | `sleeping`[1] | `cpu1core_ppu` | `standbywfi` |"},
    {"", "| 61 | `cpu0core_ppu` | `powerdown` | subsystem | `po_reset_pulsed`[0] |"},
    {"", "| 62 | `cpu1core_ppu` | `powerdown` | subsystem | `po_reset_pulsed`[1] |"},
    {"", "| 63 | `pdcm` | `pd_cpu0core_powerrequest` | `cpu0core_ppu` | `wakerequest` |"},
    {"", "| 64 | `pdcm` | `pd_cpu1core_powerrequest` | `cpu1core_ppu` | `wakerequest` |"},
    {"", "| 65 | `pdcm` | `pd_sys_powerrequest` | `sys_ppu` | `wakerequest` |"},
    {"", "| 66 | `pdcm` | `pd_sram0_powerrequest` | `ram0_ppu` | `wakerequest` |"},
    {"", "| 67 | `pdcm` | `pd_sram1_powerrequest` | `ram1_ppu` | `wakerequest` |"},
    {"", "| 68 | `pdcm` | `pd_sram2_powerrequest` | `ram2_ppu` | `wakerequest` |"},
    {"", "| 69 | `pdcm` | `pd_sram3_powerrequest` | `ram3_ppu` | `wakerequest` |"},
    {"", "| 70 | `sys_ppu` | `irq` | `signal_router` | `sys_ppu` |"},
    {"", "| 71 | `cpu0core_ppu` | `irq` | `signal_router` | `cpu0_ppu` |"},
    {"", "| 72 | `cpu1core_ppu` | `irq` | `signal_router` | `cpu1_ppu` |"},
    {"", "| 73 | `cpu0dbg_ppu` | `irq` | `signal_router` | `cpu0dbg_ppu` |"},
    {"", "| 74 | `cpu1dbg_ppu` | `irq` | `signal_router` | `cpu1dbg_ppu` |"},
    {"", "| 75 | `crypto_ppu` | `irq` | `signal_router` | `crypt_ppu` |"},
    {"", "| 76 | `vardel_ppu` | `irq` | `signal_router` | `vardel_ppu` |"},
    {"", "| 77 | `ram0_ppu` | `irq` | `signal_router` | `ram0_ppu` |"},
    {"", "| 78 | `ram1_ppu` | `irq` | `signal_router` | `ram1_ppu` |"},
    {"", "| 79 | `ram2_ppu` | `irq` | `signal_router` | `ram2_ppu` |"},
    {"", "| 80 | `ram3_ppu` | `irq` | `signal_router` | `ram3_ppu` |"},
    {"", "| 81 | `sys_ppu` | `ppuhwstat` | `pdcm` | `pd_sys_hwstate` |"},
    {"", "| 82 | `cpu0core_ppu` | `ppuhwstat` | `pdcm` | `pd_cpu0core_hwstate` |"},
    {"", "| 83 | `cpu1core_ppu` | `ppuhwstat` | `pdcm` | `pd_cpu1core_hwstate` |"},
    {"", "| 84 | `crypto_ppu` | `ppuhwstat` | `pdcm` | `pd_sb_hwstate` |"},
    {"", "| 85 | `ram0_ppu` | `ppuhwstat` | `pdcm` | `combinedpd_sram0_hwstate` |"},
    {"", "| 86 | `ram1_ppu` | `ppuhwstat` | `pdcm` | `combinedpd_sram1_hwstate` |"},
    {"", "| 87 | `ram2_ppu` | `ppuhwstat` | `pdcm` | `combinedpd_sram2_hwstate` |"},
    {"", "| 88 | `ram3_ppu` | `ppuhwstat` | `pdcm` | `combinedpd_sram3_hwstate` |"},
    {"", "| 89 | `sys_ppu` | `ppuhwstat` | `acg_sram0` | `master_ppuhwstat` |"},
    {"", "| 90 | `acg_sram0` | `wake_request` | `sys_ppu` | `wakerequest` |"},
    {"", "| 91 | `ram0_ppu` | `ppuhwstat` | `acg_sram0` | `slave_ppuhwstat` |"},
    {"", "| 92 | `acg_sram0` | `wake_request` | `ram0_ppu` | `wakerequest` |"},
    {"", "| 93 | `sys_ppu` | `ppuhwstat` | `acg_sram1` | `master_ppuhwstat` |"},
    {"", "| 94 | `acg_sram1` | `wake_request` | `sys_ppu` | `wakerequest` |"},
    {"", "| 95 | `ram1_ppu` | `ppuhwstat` | `acg_sram1` | `slave_ppuhwstat` |"},
    {"", "| 96 | `acg_sram1` | `wake_request` | `ram1_ppu` | `wakerequest` |"},
    {"", "| 97 | `sys_ppu` | `ppuhwstat` | `acg_sram2` | `master_ppuhwstat` |"},
    {"", "| 98 | `acg_sram2` | `wake_request` | `sys_ppu` | `wakerequest` |"},
    {"", "| 99 | `ram2_ppu` | `ppuhwstat` | `acg_sram2` | `slave_ppuhwstat` |"},
    {"", "| 100 | `acg_sram2` | `wake_request` | `ram2_ppu` | `wakerequest` |"},
    {"", "| 101 | `sys_ppu` | `ppuhwstat` | `acg_sram3` | `master_ppuhwstat` |"},
    {"", "| 102 | `acg_sram3` | `wake_request` | `sys_ppu` | `wakerequest` |"},
    {"", "| 103 | `ram3_ppu` | `ppuhwstat` | `acg_sram3` | `slave_ppuhwstat` |"},
    {"", "| 104 | `acg_sram3` | `wake_request` | `ram3_ppu` | `wakerequest` |"},
    {"", "| 105 | `cpu0core_ppu` | `ppuhwstat` | `acg_cpu0` | `master_ppuhwstat` |"},
    {"", "| 106 | `acg_cpu0` | `wake_request` | `cpu0core_ppu` | `wakerequest` |"},
    {"", "| 107 | `sys_ppu` | `ppuhwstat` | `acg_cpu0` | `slave_ppuhwstat` |"},
    {"", "| 108 | `acg_cpu0` | `wake_request` | `sys_ppu` | `wakerequest` |"},
    {"", "| 109 | `cpu1core_ppu` | `ppuhwstat` | `acg_cpu1` | `master_ppuhwstat` |"},
    {"", "| 110 | `acg_cpu1` | `wake_request` | `cpu1core_ppu` | `wakerequest` |"},
    {"", "| 111 | `sys_ppu` | `ppuhwstat` | `acg_cpu1` | `slave_ppuhwstat` |"},
    {"", "| 112 | `acg_cpu1` | `wake_request` | `sys_ppu` | `wakerequest` |"},
    {"", "| 113 | subsystem | `dma_qfxbus_s` | `exclusive_monitor_decoder` | `qfxbus_s` |"},
    {"", "| 114 | subsystem | `qfxbus_s` | `idau_labeller` | `qfxbus_s` |"},
    {"", "| 115 | `idau_labeller` | `qfxbus_m` | `secure_control_register_block` | `mem_gating_filter_in` |"},
    {"", "| 116 | `idau_labeller` | `idau` | subsystem | `idau` |"},
    {"", "| 117 | subsystem | `idau_invalidate_region` | `idau_labeller` | `idau_invalidate_region` |"},
    {"", "| 118 | `secure_control_register_block` | `mem_gating_filter_out` | `exclusive_monitor_decoder` | `qfxbus_s` |"},
    {"", "| 119 | `secure_control_register_block` | `idau` | subsystem | `idau` |"},
    {"exclusive_monitor_decoder", "| 120 | 0x0 | 0xFFFFFFFF | 0x0 | 0xFFFFFFFF | `exclusive_squasher` | `qfxbus_s` |"},
    {"", "| 121 | `exclusive_squasher` | `qfxbus_m` | `qfxbusdecoder` | `qfxbus_s` |"},
    {"exclusive_monitor_decoder", "| 122 | 0x20000000 | 0x20007FFF | 0x0 | 0x7FFF | `mpc_tarnss_internal_sram0` | `qfxbus_s` |"},
    {"exclusive_monitor_decoder", "| 123 | 0x30000000 | 0x30007FFF | 0x0 | 0x7FFF | `mpc_tarnss_internal_sram0` | `qfxbus_s` |"},
    {"exclusive_monitor_decoder", "| 124 | 0x20008000 | 0x2001FFFF | 0x8000 | 0x1FFFF | `mem_switch_internal_sram` | `qfxbus_s` |"},
    {"exclusive_monitor_decoder", "| 125 | 0x30008000 | 0x3001FFFF | 0x8000 | 0x1FFFF | `mem_switch_internal_sram` | `qfxbus_s` |"},
    {"", "| 126 | `mem_switch_internal_sram` | `qfxbus_m`[0] | `tarnss_internal_sram_decoder` | `qfxbus_s` |"},
    {"", "| 127 | `mem_switch_internal_sram` | `control` | subsystem | `filter_platform_type_full_hlx200_only` |"},
    {"", "| 128 | `mem_switch_internal_gorsel_tcm` | `qfxbus_m`[0] | `internal_gorsel_tcm` | `qfxbus` |"},
    {"", "| 129 | `mem_switch_internal_gorsel_tcm` | `control` | subsystem | `filter_gorsel_tcm` |"},
    {"tarnss_internal_sram_decoder", "| 130 | 0x8000 | 0xFFFF | 0x8000 | 0xFFFF | `mpc_tarnss_internal_sram1` | `qfxbus_s` |"},
    {"tarnss_internal_sram_decoder", "| 131 | 0x10000 | 0x17FFF | 0x10000 | 0x17FFF | `mpc_tarnss_internal_sram2` | `qfxbus_s` |"},
    {"tarnss_internal_sram_decoder", "| 132 | 0x18000 | 0x1FFFF | 0x18000 | 0x1FFFF | `mpc_tarnss_internal_sram3` | `qfxbus_s` |"},
    {"", "| 133 | `mpc_tarnss_internal_sram0` | `qfxbus_m` | `exclusive_monitor_tarnss_internal_sram0` | `qfxbus_s` |"},
    {"", "| 134 | `mpc_tarnss_internal_sram1` | `qfxbus_m` | `exclusive_monitor_tarnss_internal_sram1` | `qfxbus_s` |"},
    {"", "| 135 | `mpc_tarnss_internal_sram2` | `qfxbus_m` | `exclusive_monitor_tarnss_internal_sram2` | `qfxbus_s` |"},
    {"", "| 136 | `mpc_tarnss_internal_sram3` | `qfxbus_m` | `exclusive_monitor_tarnss_internal_sram3` | `qfxbus_s` |"},
    {"", "| 137 | `exclusive_monitor_tarnss_internal_sram0` | `qfxbus_m` | `acg_sram0` | `qfxbus_s` |"},
    {"", "| 138 | `exclusive_monitor_tarnss_internal_sram1` | `qfxbus_m` | `acg_sram1` | `qfxbus_s` |"},
    {"", "| 139 | `exclusive_monitor_tarnss_internal_sram2` | `qfxbus_m` | `acg_sram2` | `qfxbus_s` |"},
    {"", "| 140 | `exclusive_monitor_tarnss_internal_sram3` | `qfxbus_m` | `acg_sram3` | `qfxbus_s` |"},
    {"", "| 141 | `acg_sram0` | `qfxbus_m` | `tarnss_internal_sram0` | `qfxbus` |"},
    {"", "| 142 | `acg_sram1` | `qfxbus_m` | `tarnss_internal_sram1` | `qfxbus` |"},
    {"", "| 143 | `acg_sram2` | `qfxbus_m` | `tarnss_internal_sram2` | `qfxbus` |"},
    {"", "| 144 | `acg_sram3` | `qfxbus_m` | `tarnss_internal_sram3` | `qfxbus` |"},
    {"qfxbusdecoder", "| 145 | 0x0 | 0xFFFFFFFF | 0x0 | 0xFFFFFFFF | `bus_error_warning_memory` | `qfxbus` |"},
    {"qfxbusdecoder", "| 146 | 0x0 | 0xFFFFFFFF | 0x0 | 0xFFFFFFFF | subsystem | `customer_ext_qfxbus_m` |"},
    {"qfxbusdecoder", "| 147 | 0x20020000 | 0x20FFFFFF | 0x20000 | 0xFFFFFF | `mem_switch_internal_gorsel_tcm` | `qfxbus_s` |"},
    {"qfxbusdecoder", "| 148 | 0x30020000 | 0x30FFFFFF | 0x20000 | 0xFFFFFF | `mem_switch_internal_gorsel_tcm` | `qfxbus_s` |"},
    {"qfxbusdecoder", "| 149 | 0x40000000 | 0x4008CFFF | 0x0 | 0x8CFFF | `tarnss_peripherals_subsystem` | `qfxbus_s` |"},
    {"qfxbusdecoder", "| 150 | 0x50000000 | 0x5008CFFF | 0x0 | 0x8CFFF | `tarnss_peripherals_subsystem` | `qfxbus_s` |"},
    {"tarnss_peripherals_subsystem", "| 151 | 0x0 | 0xFFF | 0x0 | 0xFFF | `apb_ppc_tarnss_subsystem0` | `qfxbus_s`[0] |"},
    {"tarnss_peripherals_subsystem", "| 152 | 0x1000 | 0x1FFF | 0x0 | 0xFFF | `apb_ppc_tarnss_subsystem0` | `qfxbus_s`[1] |"},
    {"tarnss_peripherals_subsystem", "| 153 | 0x2000 | 0x2FFF | 0x0 | 0xFFF | `apb_ppc_tarnss_subsystem0` | `qfxbus_s`[2] |"},
    {"tarnss_peripherals_subsystem", "| 154 | 0x3000 | 0x3FFF | 0x0 | 0xFFF | `apb_ppc_tarnss_subsystem0` | `qfxbus_s`[3] |"},
    {"tarnss_peripherals_subsystem", "| 155 | 0x4000 | 0x4FFF | 0x0 | 0xFFF | `apb_ppc_tarnss_subsystem0` | `qfxbus_s`[4] |"},
    {"tarnss_peripherals_subsystem", "| 156 | 0x88000 | 0x8CFFF | 0x0 | 0x4FFF | `apb_ppc_tarnss_subsystem0` | `qfxbus_s`[5] |"},
    {"", "| 157 | `apb_ppc_tarnss_subsystem0` | `qfxbus_m`[0] | `timer0` | `qfxbus` |"},
    {"", "| 158 | `apb_ppc_tarnss_subsystem0` | `qfxbus_m`[1] | `timer1` | `qfxbus` |"},
    {"", "| 159 | `apb_ppc_tarnss_subsystem0` | `qfxbus_m`[2] | `qwell_dualtimer` | `qfxbus` |"},
    {"", "| 160 | `apb_ppc_tarnss_subsystem0` | `qfxbus_m`[3] | `mhu0` | `qfxbus_s` |"},
    {"", "| 161 | `apb_ppc_tarnss_subsystem0` | `qfxbus_m`[4] | `mhu1` | `qfxbus_s` |"},
    {"", "| 162 | subsystem | `idau_invalidate_region` | `apb_ppc_tarnss_subsystem0` | `idau_invalidate_region` |"},
    {"", "| 163 | `apb_ppc_tarnss_subsystem0` | `ppc_irq` | `secure_control_register_block` | `ppc_in`[0] |"},
    {"", "| 164 | `secure_control_register_block` | `security_resp` | `apb_ppc_tarnss_subsystem0` | `cfg_sec_resp` |"},
    {"", "| 165 | `secure_control_register_block` | `apbnsppc0` | `apb_ppc_tarnss_subsystem0` | `cfg_nonsec` |"},
    {"", "| 166 | `secure_control_register_block` | `apbpppc0` | `apb_ppc_tarnss_subsystem0` | `cfg_ap` |"},
    {"tarnss_peripherals_subsystem", "| 167 | 0x1F000 | 0x1FFFF | 0x0 | 0xFFF | `tarnss_cpuidentity` | `qfxbus_s` |"},
    {"tarnss_peripherals_subsystem", "| 168 | 0x20000 | 0x20FFF | 0x0 | 0xFFF | `tarnss_systeminfo` | `qfxbus_s` |"},
    {"tarnss_peripherals_subsystem", "| 169 | 0x2F000 | 0x2FFFF | 0x0 | 0xFFF | `apb_ppc_tarnss_subsystem1` | `qfxbus_s`[0] |"},
    {"", "| 170 | `apb_ppc_tarnss_subsystem1` | `qfxbus_m`[0] | `s32k_timer` | `qfxbus` |"},
    {"", "| 171 | subsystem | `idau_invalidate_region` | `apb_ppc_tarnss_subsystem1` | `idau_invalidate_region` |"},
    {"", "| 172 | `apb_ppc_tarnss_subsystem1` | `ppc_irq` | `secure_control_register_block` | `ppc_in`[1] |"},
    {"", "| 173 | `secure_control_register_block` | `security_resp` | `apb_ppc_tarnss_subsystem1` | `cfg_sec_resp` |"},
    {"", "| 174 | `secure_control_register_block` | `apbnsppc1` | `apb_ppc_tarnss_subsystem1` | `cfg_nonsec` |"},
    {"", "| 175 | `secure_control_register_block` | `apbpppc1` | `apb_ppc_tarnss_subsystem1` | `cfg_ap` |"},
    {"qfxbusdecoder", "| 176 | 0x40081000 | 0x40081FFF | 0x0 | 0xFFF | `nonsecure_watchdog` | `qfxbus_s` |"},
    {"qfxbusdecoder", "| 177 | 0x40080000 | 0x40080FFF | 0x0 | 0xFFF | `secure_control_register_block` | `qfxbus_nonsecure_tarnss` |"},
    {"qfxbusdecoder", "| 178 | 0x50021000 | 0x50021FFF | 0x0 | 0xFFF | `tarnss_systemcontrol` | `qfxbus_s` |"},
    {"qfxbusdecoder", "| 179 | 0x50022000 | 0x5002DFFF | 0x50022000 | 0x5002DFFF | `mem_switch_ppu` | `qfxbus_s` |"},
    {"", "| 180 | `mem_switch_ppu` | `qfxbus_m`[0] | `ppu_busdecoder` | `qfxbus_s` |"},
    {"", "| 181 | `mem_switch_ppu` | `control` | subsystem | `filter_platform_type_full_hlx200_only` |"},
    {"ppu_busdecoder", "| 182 | 0x50022000 | 0x50022FFF | 0x0 | 0xFFF | `sys_ppu` | `qfxbus_s` |"},
    {"ppu_busdecoder", "| 183 | 0x50023000 | 0x50023FFF | 0x0 | 0xFFF | `cpu0core_ppu` | `qfxbus_s` |"},
    {"ppu_busdecoder", "| 184 | 0x50024000 | 0x50024FFF | 0x0 | 0xFFF | `cpu0dbg_ppu` | `qfxbus_s` |"},
    {"ppu_busdecoder", "| 185 | 0x50025000 | 0x50025FFF | 0x0 | 0xFFF | `cpu1core_ppu` | `qfxbus_s` |"},
    {"ppu_busdecoder", "| 186 | 0x50026000 | 0x50026FFF | 0x0 | 0xFFF | `cpu1dbg_ppu` | `qfxbus_s` |"},
    {"ppu_busdecoder", "| 187 | 0x50027000 | 0x50027FFF | 0x0 | 0xFFF | `crypto_ppu` | `qfxbus_s` |"},
    {"ppu_busdecoder", "| 188 | 0x50028000 | 0x50028FFF | 0x0 | 0xFFF | `vardel_ppu` | `qfxbus_s` |"},
    {"ppu_busdecoder", "| 189 | 0x50029000 | 0x50029FFF | 0x0 | 0xFFF | `dbg_ppu` | `qfxbus_s` |"},
    {"ppu_busdecoder", "| 190 | 0x5002A000 | 0x5002AFFF | 0x0 | 0xFFF | `ram0_ppu` | `qfxbus_s` |"},
    {"ppu_busdecoder", "| 191 | 0x5002B000 | 0x5002BFFF | 0x0 | 0xFFF | `ram1_ppu` | `qfxbus_s` |"},
    {"ppu_busdecoder", "| 192 | 0x5002C000 | 0x5002CFFF | 0x0 | 0xFFF | `ram2_ppu` | `qfxbus_s` |"},
    {"ppu_busdecoder", "| 193 | 0x5002D000 | 0x5002DFFF | 0x0 | 0xFFF | `ram3_ppu` | `qfxbus_s` |"},
    {"qfxbusdecoder", "| 194 | 0x5002E000 | 0x5002EFFF | 0x0 | 0xFFF | `s32k_watchdog` | `qfxbus_s` |"},
    {"qfxbusdecoder", "| 195 | 0x50080000 | 0x50080FFF | 0x0 | 0xFFF | `secure_control_register_block` | `qfxbus_secure_tarnss` |"},
    {"qfxbusdecoder", "| 196 | 0x50081000 | 0x50081FFF | 0x0 | 0xFFF | `secure_watchdog` | `qfxbus_s` |"},
    {"qfxbusdecoder", "| 197 | 0x50083000 | 0x50083FFF | 0x0 | 0xFFF | `mpc_tarnss_internal_sram0` | `config_qfxbus_s` |"},
    {"qfxbusdecoder", "| 198 | 0x50084000 | 0x50086FFF | 0x50084000 | 0x50086FFF | `mem_switch_internal_sram_mpc` | `qfxbus_s` |"},
    {"", "| 199 | `mem_switch_internal_sram_mpc` | `qfxbus_m`[0] | `internal_sram_mpc_busdecoder` | `qfxbus_s` |"},
    {"", "| 200 | `mem_switch_internal_sram_mpc` | `control` | subsystem | `filter_platform_type_full_hlx200_only` |"},
    {"internal_sram_mpc_busdecoder", "| 201 | 0x50084000 | 0x50084FFF | 0x0 | 0xFFF | `mpc_tarnss_internal_sram1` | `config_qfxbus_s` |"},
    {"internal_sram_mpc_busdecoder", "| 202 | 0x50085000 | 0x50085FFF | 0x0 | 0xFFF | `mpc_tarnss_internal_sram2` | `config_qfxbus_s` |"},
    {"internal_sram_mpc_busdecoder", "| 203 | 0x50086000 | 0x50086FFF | 0x0 | 0xFFF | `mpc_tarnss_internal_sram3` | `config_qfxbus_s` |"},
    {"", "| 204 | `secure_control_register_block` | `apbnsppcexp`[i] | subsystem | `apbnsppcexp_value`[i] (i = 0 to 3) |"},
    {"", "| 205 | `secure_control_register_block` | `apbpppcexp`[i] | subsystem | `apbpppcexp_value`[i] (i = 0 to 3) |"},
    {"", "| 206 | `secure_control_register_block` | `ahbnsppcexp`[i] | subsystem | `ahbnsppcexp_value`[i] (i = 0 to 3) |"},
    {"", "| 207 | `secure_control_register_block` | `ahbpppcexp`[i] | subsystem | `ahbpppcexp_value`[i] (i = 0 to 3) |"},
    {"", "| 208 | `secure_control_register_block` | `security_resp` | subsystem | `security_resp` |"},
};
// clang-format on

std::string instanceCell(const gen::WiringEnd& end) {
    // The subsystem's own end is written as a bare word and a child's name in backquotes, so a
    // child named "subsystem" would still read differently. Starting the chain with a std::string
    // makes the plus signs join text and gives both branches of the conditional one type.
    return end.isOwn() ? "subsystem" : std::string("`") + end.instance + "`";
}

// Gives one of three forms: `clk_in` for a whole port, `mpc_in`[0] for a single element, and
// `IRQ0`[i] for a port that is looped over. The index stands outside the backquotes, as in the
// tables.
std::string portCell(const gen::WiringEnd& end) {
    std::string cell = std::string("`") + end.port + "`";
    // Has to come before the element test. For a looped end the element holds the first index of
    // the loop, so row 30 would otherwise be written as `IRQ0`[0] and lose its loop.
    if (end.looped) return cell + "[i]";
    // Compared with the marker for a whole port and not with zero, because zero is a real index:
    // row 39 ends at `mpc_in`[0], and dropping the 0 would make it look like a link to the whole
    // port.
    if (end.element != gen::kWholePort) cell += "[" + std::to_string(end.element) + "]";
    return cell;
}

std::string hex(uint64_t value) {
    // Large enough for the longest result: two characters of prefix, sixteen digits for a full
    // 64-bit value and the terminating null make 19.
    char text[24];
    // The prefix is written out because the tables pair a small x with capital digits, as in
    // 0x8CFFF, and because the # flag would leave the prefix off for zero, where the tables have
    // 0x0. No padding is added, so 0x7FFF stays at four digits. PRIX64 supplies the right length
    // modifier for uint64_t on each platform.
    std::snprintf(text, sizeof text, "0x%" PRIX64, value);
    return text;
}

// The row as its table writes it.
std::string tabled(const gen::WiringRow& row) {
    // The number comes from the row itself and not from its index. As the lines are numbered 1 to
    // 208 in order, a row with a repeated, skipped or misplaced number fails the comparison.
    std::string line = "| " + std::to_string(row.number) + " | ";
    // A window has four addresses where a link has its source end. Its source is the decoder,
    // which isn't part of the line, so two windows that differ only in their decoder give the same
    // cells after the number.
    if (row.isWindow()) {
        const gen::WiringWindow& w = row.window;
        // Both bounds of a range are inclusive, and the second range is where the first lands at
        // the target. Row 122 sends 0x20000000 to 0x20007FFF on to 0x0 to 0x7FFF, 0x8000 bytes on
        // each side. The target range needn't start at zero: row 179 passes 0x50022000 to
        // 0x5002DFFF through unchanged, because the windows of ppu_busdecoder behind that switch,
        // rows 182 to 193, are given in full addresses.
        line +=
            hex(w.low) + " | " + hex(w.high) + " | " + hex(w.targetLow) + " | " + hex(w.targetHigh) + " | ";
    } else {
        // Only a link has its source end read; for a window this branch is skipped.
        line += instanceCell(row.from) + " | " + portCell(row.from) + " | ";
    }
    // Links and windows share their last two cells. A window's target may be one element of a
    // port, as in row 152 with `qfxbus_s`[1], or a port of the subsystem itself, as in row 146.
    line += instanceCell(row.to) + " | " + portCell(row.to);
    // The range is printed once, after the target port, and taken from the target end: the element
    // is the first index and runs is the number of iterations, so the last index is one less than
    // their sum. Row 36 starts at 0 and runs 32 times, which gives 0 + 32 - 1 = 31 and the text (i
    // = 0 to 31).
    if (row.to.looped)
        line += " (i = " + std::to_string(row.to.element) + " to " +
                std::to_string(row.to.element + static_cast<int32_t>(row.runs) - 1) + ")";
    return line + " |";
}

TEST(HLX200WiringRows, EveryRowIsAsTabled) {
    // Fatal, because the loop uses one index for both arrays and would read past the shorter one.
    // It also means that adding a row takes an addition in both places.
    ASSERT_EQ(std::size(kWiringRows), std::size(kTabledRows));
    for (size_t i = 0; i < std::size(kWiringRows); ++i) {
        const gen::WiringRow& row = kWiringRows[i];
        // Not fatal, so a single run lists all the rows that differ. The left side is a
        // std::string, which makes this a comparison of text and not of addresses.
        EXPECT_EQ(tabled(row), kTabledRows[i].line);
        // The decoder is read only for a window, and a link counts as having none. The two kinds
        // are thereby checked against each other: a link that is tabled with a decoder, or a
        // window tabled without one, fails. Wrapping the tabled side in a std::string compares the
        // characters, since equal names may sit at different addresses.
        EXPECT_EQ(row.isWindow() ? row.window.decoder : "", std::string(kTabledRows[i].decoder))
            << row.number;
        // A loop runs the same elements on both ends.
        if (!row.isWindow()) {
            // Both ends must loop or neither: row 49 has [i] on its two ports, while rows 47 and
            // 48 name the elements 0 and 1 one by one and loop on neither side. Windows are left
            // out because their source end isn't used.
            EXPECT_EQ(row.from.looped, row.to.looped) << row.number;
        }
    }
}

TEST(HLX200WiringRows, TheDecodersHoldFortySevenWindows) {
    // Keyed by std::string so that rows naming the same decoder are counted together by text; with
    // plain character pointers as keys, the map would go by address.
    std::map<std::string, int> windows;
    for (const gen::WiringRow& row : kWiringRows) {
        // A new key starts at zero, so the first window of a decoder counts as one. Counting over
        // all rows matters because a decoder's windows needn't be adjacent: the fifteen of
        // qfxbusdecoder lie in rows 145 to 150, 176 to 179 and 194 to 198.
        if (row.isWindow()) ++windows[row.window.decoder];
    }
    // The six counts add up to 47, which leaves 161 of the 208 rows as links. They count windows
    // and not address space, as windows of one decoder may overlap: rows 145 and 146 both span 0x0
    // to 0xFFFFFFFF.
    const std::map<std::string, int> expected = {{"exclusive_monitor_decoder", 5},
                                                 {"tarnss_internal_sram_decoder", 3},
                                                 {"qfxbusdecoder", 15},
                                                 {"tarnss_peripherals_subsystem", 9},
                                                 {"ppu_busdecoder", 12},
                                                 {"internal_sram_mpc_busdecoder", 3}};
    // Comparing the whole maps also catches a decoder that is missing here or that has been added
    // or misspelt in the rows.
    EXPECT_EQ(windows, expected);
}

TEST(HLX200WiringRows, TheStepsRunEveryRowOnceInOrder) {
    // The row number the next step has to begin with. Row numbers start at one, unlike the array
    // indices used elsewhere in these tests.
    uint32_t next = 1;
    for (const gen::WiringStep& step : gen::hlx200::kWiringSteps.steps) {
        // Requiring the exact next row rules out both faults of a bad split: a larger number would
        // leave rows unwired, a smaller one would run some of them twice.
        EXPECT_EQ(step.firstRow, next) << step.number;
        // The last row belongs to the step, so a step of a single row has both ends equal. This
        // rejects a step whose range runs backwards.
        EXPECT_LE(step.firstRow, step.lastRow);
        // Taken from the step's own end and not from the expected value, so after one wrong start
        // the following steps are still judged by their neighbour.
        next = step.lastRow + 1;
    }
    // One past the last row: the final step must end at 208, the number of rows in the table.
    // Without this check, steps that stop early would pass the loop.
    EXPECT_EQ(next, 209u);
    // The loop accepts any split that is free of gaps, so these three checks pin some of the
    // borders. The first step covers rows 1 to 11.
    EXPECT_EQ(gen::hlx200::kWiringSteps.steps[0].lastRow, 11u);
    // Steps are indexed from zero, so this is the twelfth. Since steps follow on from each other,
    // the eleventh must end at row 111.
    EXPECT_EQ(gen::hlx200::kWiringSteps.steps[11].firstRow, 112u);
    // Rows 202 to 208 are still to come, so at least one more step follows. The border also falls
    // inside a decoder: row 201 is the first of three windows of internal_sram_mpc_busdecoder and
    // the other two belong to a later step, so steps can't be worked out from the decoder names.
    EXPECT_EQ(gen::hlx200::kWiringSteps.steps[19].lastRow, 201u);
}

}  // namespace
