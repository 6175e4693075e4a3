"""The board's address map as cpu0 sees it at each platform type: the
register blocks with the address of their secure alias, one address in each
hole, and the memories. Type 0 is the TQB2 map; types 1 to 3 are the HLX-200
subsystem's own map with the Tarn map behind it."""

from collections import namedtuple

from blocks_peripheral_kit import (DUAL_TIMER, FOUR_TIMER, FPGA_SYSTEM_CONTROL, GPIO, SERIAL_PORT, SMALL_DMA,
                                   SYSTEM_CONTROL_BLOCK, TIMER, UART, VGA_REGISTERS, WATCHDOG)
from blocks_security import (TARN_NON_SECURE_MAP, TARN_SECURE_MAP, TQB2_NON_SECURE_MAP, TQB2_SECURE_MAP,
                             memory_protection_controller)
from blocks_tarn import (POWER_POLICY_UNITS, message_handling_unit, power_policy_unit, processor_identity,
                         system_control, system_information)
from blocks_uvo_dmac import UVO_DMAC

PLATFORM_TYPES = (0, 1, 2, 3)
Mapped = namedtuple("Mapped", "name address block")
# A memory cell: an address, and an alias that shows the same cell.
Memory = namedtuple("Memory", "name address alias fill")

DEFAULT_FILL = 0xDFDFDFCF  # a RAM device's first fill word (its words at multiples of 8)


def _tqb2_map():
    peripherals = 0x50000000
    return [
        Mapped("tqb2_timer0", peripherals + 0x00000, TIMER),
        Mapped("tqb2_timer1", peripherals + 0x01000, TIMER),
        Mapped("tqb2_qwell_dualtimer", peripherals + 0x02000, DUAL_TIMER),
        *(Mapped(f"UART{n}", peripherals + 0x04000 + 0x1000 * n, UART) for n in range(3)),
        Mapped("qwell_watchdog", peripherals + 0x08000, WATCHDOG),
        *(Mapped(f"GPIO{n}", peripherals + 0x10000 + 0x1000 * n, GPIO) for n in range(4)),
        Mapped("dma0", peripherals + 0x18000, SMALL_DMA),
        Mapped("dma1", peripherals + 0x19000, SMALL_DMA),
        Mapped("qwell_sysctrl", peripherals + 0x1F000, SYSTEM_CONTROL_BLOCK),
        Mapped("bs223_ssp_tqb2", peripherals + 0x21000, SERIAL_PORT),
        Mapped("tqb2_uvo_dmac", peripherals + 0x25000, UVO_DMAC),
        Mapped("fpga_sysctrl", peripherals + 0x28000, FPGA_SYSTEM_CONTROL),
        Mapped("VGA_interface.leds", peripherals + 0x2F000, VGA_REGISTERS),
        Mapped("tqb2_secure_control_register_block.secure", 0x58007000, TQB2_SECURE_MAP),
        Mapped("tqb2_secure_control_register_block.nonsecure", 0x48007000, TQB2_NON_SECURE_MAP),
    ]


def _hlx200_map(platform_type):
    blocks = [
        Mapped("hlx200.timer0", 0x50000000, TIMER),
        Mapped("hlx200.timer1", 0x50001000, TIMER),
        Mapped("hlx200.qwell_dualtimer", 0x50002000, DUAL_TIMER),
        Mapped("hlx200.mhu0", 0x50003000, message_handling_unit(platform_type)),
        Mapped("hlx200.mhu1", 0x50004000, message_handling_unit(platform_type)),
        Mapped("hlx200.tarnss_cpuidentity", 0x5001F000, processor_identity(platform_type)),
        Mapped("hlx200.tarnss_systeminfo", 0x50020000, system_information(platform_type)),
        Mapped("hlx200.tarnss_systemcontrol", 0x50021000, system_control(platform_type)),
        Mapped("hlx200.s32k_watchdog", 0x5002E000, WATCHDOG),
        Mapped("hlx200.s32k_timer", 0x5002F000, TIMER),
        Mapped("hlx200.secure_control_register_block.secure", 0x50080000, TARN_SECURE_MAP),
        Mapped("hlx200.secure_control_register_block.nonsecure", 0x40080000, TARN_NON_SECURE_MAP),
        Mapped("hlx200.secure_watchdog", 0x50081000, WATCHDOG),
        Mapped("hlx200.nonsecure_watchdog", 0x40081000, WATCHDOG),
        Mapped("hlx200.mpc_tarnss_internal_sram0", 0x50083000, memory_protection_controller(3)),
    ]
    if platform_type == 2:
        blocks += [Mapped(f"hlx200.{name}", 0x50022000 + 0x1000 * index, power_policy_unit(*settings))
                   for index, (name, *settings) in enumerate(POWER_POLICY_UNITS)]
        blocks += [Mapped(f"hlx200.mpc_tarnss_internal_sram{n}", 0x50083000 + 0x1000 * n,
                          memory_protection_controller(3)) for n in (1, 2, 3)]
    return blocks


def _tarn_map(platform_type):
    peripherals = 0x50100000
    blocks = [
        *(Mapped(f"GPIO{n}", peripherals + 0x1000 * n, GPIO) for n in range(4)),
        *(Mapped(f"dma{n}", peripherals + 0x10000 + 0x1000 * n, SMALL_DMA) for n in range(3)),
        *(Mapped(f"UART{n}", peripherals + 0x100000 + 0x1000 * n, UART) for n in range(3)),
        Mapped("bs223_ssp_tqb2", peripherals + 0x106000, SERIAL_PORT),
        Mapped("VGA_interface.leds", peripherals + 0x200000, VGA_REGISTERS),
        Mapped("fpga_sysctrl", peripherals + 0x202000, FPGA_SYSTEM_CONTROL),
        Mapped("mpc_tarnss_ssram1", 0x58007000, memory_protection_controller(1023)),
        Mapped("mpc_tarnss_ssram2", 0x58008000, memory_protection_controller(255)),
        Mapped("mpc_tarnss_ssram3", 0x58009000, memory_protection_controller(255)),
    ]
    if platform_type == 3:
        blocks.append(Mapped("tavi_dualtimer", peripherals + 0x13000, FOUR_TIMER))
    return blocks


def register_blocks(platform_type):
    if platform_type == 0:
        return _tqb2_map()
    return _hlx200_map(platform_type) + _tarn_map(platform_type)


_TQB2_HOLES = (0x00800000, 0x10800000, 0x20800000, 0x23000000, 0x30800000, 0x48006000, 0x48008000, 0x50003000,
               0x50007000, 0x50009000, 0x50014000, 0x5001A000, 0x50020000, 0x50029000, 0x50030000, 0x50114000,
               0x50115000, 0x50300000, 0x51140000, 0x58006000, 0x5800C000, 0x5FF80000, 0x61000000, 0x70000000,
               0xF0000000)
_TARN_HOLES = (0x00800000, 0x20020000, 0x21000000, 0x28400000, 0x40005000, 0x40021000, 0x40030000, 0x40082000,
               0x4008D000, 0x50030000, 0x50082000, 0x50087000, 0x50104000, 0x50114000, 0x5020E000, 0x50303000,
               0x51140000, 0x5800A000, 0x5FF80000, 0x80000000, 0x83000000)


def holes(platform_type):
    """One address in each stretch of the map that no slave answers."""
    if platform_type == 0:
        return _TQB2_HOLES
    found = list(_TARN_HOLES)
    if platform_type != 2:  # internal SRAMs 1 to 3, power policy units, their MPC pages
        found += [0x20008000, 0x50022000, 0x50084000]
    if platform_type != 3:  # the four-timer block is switched off
        found.append(0x50113000)
    return tuple(found)


# Further slaves of each map whose registers this test does not describe:
# a read of their first word is answered. kpx_vsocket and kpx_vsi0 to
# kpx_vsi7 are left out: the socket bridge takes no debug accesses and a
# streaming bridge without its script refuses every access.
_TQB2_OTHER_SLAVES = (("touchscreen_interface", 0x50022000), ("tqb2_audio", 0x50023000),
                      ("smsc_91c111", 0x50200000), ("VGA_interface", 0x51000000), ("kpx_vio", 0x5FEF0000))
_TARN_OTHER_SLAVES = (("stub1", 0x50204000), ("stub_spi0", 0x50205000), ("touchscreen_interface", 0x50207000),
                      ("stub_i2c1", 0x50208000), ("stub_spi2", 0x50209000), ("stub_i2s", 0x50301000),
                      ("VGA_interface", 0x51000000), ("kpx_vio", 0x5FEF0000))


def other_slaves(platform_type):
    return _TQB2_OTHER_SLAVES if platform_type == 0 else _TARN_OTHER_SLAVES


def memories(platform_type):
    if platform_type == 0:
        return (Memory("ssram1", 0x00000100, 0x10400100, DEFAULT_FILL),
                Memory("ssram2", 0x20000100, 0x30400100, DEFAULT_FILL),
                Memory("PSRAM", 0x21000100, None, DEFAULT_FILL),
                Memory("PSRAM extra", 0x22000100, None, DEFAULT_FILL),
                Memory("PSRAM_Z3", 0x60000100, None, DEFAULT_FILL))
    found = [Memory("hlx200.tarnss_internal_sram0", 0x20000100, 0x30000100, DEFAULT_FILL),
             Memory("ssram1", 0x00000100, 0x10400100, DEFAULT_FILL),
             Memory("ssram2", 0x28000100, 0x38000100, DEFAULT_FILL),
             Memory("ssram2 upper", 0x28200100, 0x38200100, DEFAULT_FILL),
             Memory("PSRAM extra", 0x81000100, None, DEFAULT_FILL),
             Memory("stub0", 0x50203100, 0x40203100, 0)]
    if platform_type == 2:
        found.append(Memory("hlx200.tarnss_internal_sram1", 0x20008100, 0x30008100, DEFAULT_FILL))
    return tuple(found)
