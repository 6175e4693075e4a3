/*
 * Describes each kind of device in the component reference: its heading, its summary, its register
 * rows and, where needed, functions that compute reset values or write extra paragraphs. The
 * register rows come from the same headers as the device models' own definitions, so the reference
 * follows the code, while the summaries are written by hand and must be kept true when a model
 * changes. The table is built at the first use, and the other writers either walk it in order or
 * look up one entry by its anchor.
 */
#include "tools/docref/device_kinds.h"

#include "hostio/bridges/vio_registers.h"
#include "hostio/bridges/vsi_registers.h"
#include "hostio/bridges/vsocket_registers.h"
#include "hostio/display/tqb2_audio_registers.h"
#include "hostio/display/tqb2_lcd_registers.h"
#include "hostio/display/tqb2_touch_controller_registers.h"
#include "hostio/display/tqb2_touchscreen_registers.h"
#include "net/smsc/phy_registers.h"
#include "net/smsc/smsc_registers.h"
#include "peripherals/dmac/dmac_registers.h"
#include "peripherals/fpga/fpga_sysctrl_registers.h"
#include "peripherals/gpio/gpio_registers.h"
#include "peripherals/power/ppu_v0_register_rows.h"
#include "peripherals/power/ppu_v0_reset_values.h"
#include "peripherals/securectrl/tarn_maps_registers.h"
#include "peripherals/securectrl/tqb2_maps_registers.h"
#include "peripherals/security/mpc_registers.h"
#include "peripherals/security/tarnss_mpc.h"
#include "peripherals/ssp/ssp_registers.h"
#include "peripherals/sysctrl/sysctrl_registers.h"
#include "peripherals/sysregs/cpu_identity_registers.h"
#include "peripherals/sysregs/message_handling_unit_registers.h"
#include "peripherals/sysregs/system_control_registers.h"
#include "peripherals/sysregs/system_info_registers.h"
#include "peripherals/sysregs/tarnss_system_control.h"
#include "peripherals/sysregs/tarnss_system_info.h"
#include "peripherals/tavi/four_timer_registers.h"
#include "peripherals/timer/dual_timer_registers.h"
#include "peripherals/timer/timer_registers.h"
#include "peripherals/uart/uart_registers.h"
#include "peripherals/vga/vga_registers.h"
#include "peripherals/watchdog/watchdog_registers.h"
#include "tools/docref/bridge_reach.h"
#include "tools/docref/socket_requests.h"
#include "tools/docref/touch_lines.h"
#include "tools/docref/uvo_dmac_rows.h"

namespace zrk::docref {
namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
namespace secctrl = loom::periph::secctrl;

// Adapts the power policy unit to the reset function that a kind may carry, which takes an offset
// and the instance's properties. Other kinds can name their component's own resetValueOf directly;
// here the reset values depend on a parameter structure, so the properties are first read into one
// and the offset is then looked up against it. The parameters are read again at each call, so
// nothing is kept between two instances and the result depends on the arguments alone. Pass the
// properties of the very instance described: another unit's may give other values for the same
// offset.
uint32_t powerUnitResetOf(uint32_t offset, const loom::Params& properties) {
    return PPUv0NS::resetValueOf(offset, PPUBaseNS::readPowerUnitParameters(properties));
}

// A kind has room for one function that writes details, and the socket bridge needs two parts, so
// this joins them: first the requests a guest can make, then what the bridge's own accesses reach
// while serving them. The streaming bridge has no request blocks and names writeBridgeReach
// directly, so that paragraph appears in both sections and its wording must suit both. The second
// part throws if the wiring lacks the bridge's master, and the first is already in the stream by
// then, so output after such an exception is incomplete.
void socketBridgeDetails(std::ostream& out) {
    writeSocketRequests(out);
    writeBridgeReach(out);
}

// Each entry gives, in order, the anchor, the title, the component's name, the summary, the
// register table and the identification, then optionally the reset function and the details
// writer. An entry with details but no reset function must hold the place with nullptr, as the
// touch screen does. The anchor is the key: it must be unique, equal the kind used in the instance
// table and be usable unescaped in a link. The component's name is no key, since the four secure
// control maps share one. The order here is the order of the page's contents list.
std::vector<DeviceKind> makeKinds() {
    return {
        {"timer",
         "Timer",
         "QWELL_Timer",
         "A 32-bit down-counter that reloads and interrupts at each expiry.",
         nms::kTimerRegisterTable,
         {&nms::kTimerIdentity}},
        {"dual_timer",
         "Dual timer",
         "QWELL_DualTimer",
         "Two down-counters (16 or 32 bits, free-running, periodic or one-shot, prescaled), each with its "
         "own "
         "output (irq_out0, irq_out1); on the board both outputs drive the one signal router input "
         "dual_timer, "
         "so the two timers share one line.",
         nms::kDualTimerRegisterTable,
         {&nms::kDualTimerIdentity}},
        {"four_timer",
         "Four-timer block",
         "TAVI_DualTimer",
         "Four dual timers behind one window and one clock, with their eight interrupt lines: irq_out[n] is "
         "dual timer n/2's timer n%2 + 1. Dual timer k's registers are at 0x40 k, except that the window "
         "gives dual timer 3 only 0x0C0 to 0x0EF: from 0x0F0 on, identification included, it is dual timer "
         "0's.",
         nms::kFourTimerRegisterTable,
         {&nms::kDualTimerIdentity}},
        {"uart",
         "UART",
         "QWELL_UART",
         "A serial port with a one-character buffer each way, to a terminal port and to files.",
         nms::kUartRegisterTable,
         {&nms::kUartIdentity}},
        {"gpio",
         "GPIO",
         "QWELL_GPIO",
         "Sixteen pins with level and edge interrupts. Nothing on the board drives a GPIO input, and the "
         "interrupt is evaluated only when an input changes, so no GPIO interrupt is ever raised; an output "
         "acts only through the loop-back fixture that the board's parameter GPIO_test_enable switches on.",
         nms::kGpioRegisterTable,
         {&nms::kGpioIdentity}},
        {"watchdog",
         "Watchdog",
         "QWELL_Watchdog",
         "A down-counter that interrupts at its first time-out and requests a reset at the second. The "
         "board's watchdog (type 0) and the processor subsystem's 32 kHz and secure watchdogs interrupt "
         "through the cores' NMI; the non-secure watchdog through a line.",
         nms::kWatchdogRegisterTable,
         {&nms::kWatchdogIdentity}},
        {"system_control_block",
         "System control block",
         "QWELL_SysCtrl",
         "Remap, power management and lock-up reset controls, and the cause of the last reset.",
         loom::periph::kSysCtrlRegisterTable,
         {&loom::periph::kSysCtrlIdentification}},
        {"fpga_system_control",
         "FPGA system control",
         "FPGA_SysCtrl",
         "The user LEDs and push buttons, tick counters, a prescaled counter and the LCD's control lines.",
         loom::periph::kFpgaSysCtrlRegisterTable,
         {}},
        {"leds_and_switches",
         "LEDs and switches",
         "TQB2_VGA",
         "The VGA interface's register window: the board's LEDs and DIP switches and its identification. "
         "A debugger's access through cpu0's memory spaces acts as the bus access does; the block's own "
         "debug view lists no registers.",
         loom::periph::kVgaRegisterTable,
         {}},
        {"small_dma",
         "Small DMA controller",
         "BD417_DMAC",
         "Eight prioritised channels (channel 0 first), sixteen request lines, linked lists; combined, error "
         "and terminal count interrupts. Only aligned 32-bit accesses.",
         loom::periph::kDmacRegisterTable,
         {&loom::periph::kDmacIdentification}},
        {"uvo_dma",
         "UVO DMA controller",
         "uvo_dmac",
         "The board's large DMA controller: security configuration, secure and non-secure control of the "
         "channels as a group, and each channel's registers at 0x1000 + 0x100 n (channel 0 listed; the "
         "board's controller has channels 0 and 1, and the windows of the others read 0). Values after reset "
         "are the board's: two channels, 32-bit addresses and data, two trigger inputs and outputs. Only the "
         "channels' lines irq_channel[n] reach the cores; the combined lines irq_comb_sec, irq_comb_nonsec, "
         "irq_comb_sec_err and irq_comb_nonsec_err and irq_sec_viol_err are not connected on the board, so "
         "the "
         "control blocks' interrupts (INTR_ANYCHINTR and the others) show in their status registers only.",
         uvoDmacRows(),
         {}},
        {"serial_port",
         "Synchronous serial port",
         "BS223_SSP_TQB2",
         "Sends each word written to the LCD controller and keeps the words received in an eight-entry FIFO; "
         "the LCD never answers, so each word sent leaves a 0 word to read. Words move at the register "
         "access: "
         "the control, prescale and DMA control registers have no effect. A read or write of an offset not "
         "listed prints an error on standard output (a read gives 0).",
         loom::periph::kSspRegisterTable,
         {}},
        {"tqb2_secure_map",
         "Secure control block, TQB2 secure map",
         "TQB2_SecureCtrl",
         "At type 0: security of the board's peripherals, the cores' boot wait, and the flash and SRAM "
         "gating; its secure error drives a line. The board's DMA masters take their security from the Tarn "
         "secure map's NSMSCEXP (mapped from type 1): at type 0 they stay secure. Its filter (the select "
         "registers AHBSELCTRL0 and APBSELCTRL0, the access controls and the flash and SRAM gating) sees the "
         "cores' accesses only: the DMA masters' accesses pass it, whatever these registers hold.",
         secctrl::kTqb2SecureRegisterTable,
         {&secctrl::kTqb2SecureIdentification}},
        {"tqb2_non_secure_map",
         "Secure control block, TQB2 non-secure map",
         "TQB2_SecureCtrl",
         "At type 0: the non-secure access controls.",
         secctrl::kTqb2NonSecureRegisterTable,
         {}},
        {"tarn_secure_map",
         "Secure control block, Tarn secure map",
         "TQB2_SecureCtrl",
         "At types 1 to 3: the peripheral and master security controllers' settings and the combined "
         "interrupts of the protection controllers.",
         secctrl::kTarnSecureRegisterTable,
         {}},
        {"tarn_non_secure_map",
         "Secure control block, Tarn non-secure map",
         "TQB2_SecureCtrl",
         "At types 1 to 3: the non-secure unprivileged access controls.",
         secctrl::kTarnNonSecureRegisterTable,
         {}},
        {"memory_protection_controller",
         "Memory protection controller",
         "TarnSS_MemoryProtectionController",
         "Marks each block of a memory secure or non-secure through a look-up table; a blocked access is "
         "recorded and may interrupt.",
         loom::periph::mpc_reg::kMpcRegisterTable,
         {},
         &ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TarnSS_MemoryProtectionController::resetValueOf},
        {"system_control",
         "System control (processor subsystem)",
         "TarnSS_SystemControl",
         "Debug enables, reset syndrome, mask and request, retention, the cores' vector tables and boot "
         "wait, and "
         "a window onto the power dependency matrix.",
         loom::periph::system_control::kSystemControlRegisterTable,
         {&loom::periph::system_control::kSystemControlIdentification},
         &ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TarnSS_SystemControl::resetValueOf},
        {"system_information",
         "System information",
         "TarnSS_SystemInfo",
         "Tells software which variant of the processor subsystem it runs on.",
         loom::periph::system_info::kSystemInfoRegisterTable,
         {},
         &ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TarnSS_SystemInfo::resetValueOf},
        {"cpu_identity",
         "Processor identity",
         "TarnSS_CPUIdentity",
         "Tells each core which one it is.",
         loom::periph::cpu_identity::kCpuIdentityRegisterTable,
         {&loom::periph::cpu_identity::kCpuIdentityIdentification, true}},
        {"message_handling_unit",
         "Message handling unit",
         "TarnSS_MessageHandlingUnit",
         "A 4-bit pending-message word per core, each raising that core's line while non-zero, from type 2. "
         "At type 1 the board maps its window and lists its lines, but every register reads 0, writes change "
         "nothing and the lines stay low.",
         loom::periph::mhu::kMhuRegisterTable,
         {&loom::periph::mhu::kMhuIdentification, true}},
        {"power_policy_unit",
         "Power policy unit",
         "PPUv0",
         "The power policy and state of one power domain of the processor subsystem (type 2).",
         PPUv0NS::kPpuV0RegisterTable,
         {},
         &powerUnitResetOf},
        {"ethernet",
         "Ethernet controller",
         "SMSC_91C111",
         "A banked file of 16-bit registers (BANK at 0xE selects the bank of offsets 0x0 to 0xD) and packet "
         "memory reached through the pointer and data registers. It answers only while its parameter enabled "
         "is true: with enabled false, the board's default, every access reads 0 and writes are ignored. "
         "While enabled, it refuses offsets above 0xF, except 0x50, which reads 0.",
         kSmscRegisterTable,
         {}},
        {"ethernet_phy",
         "Ethernet controller PHY",
         "SMSC_91C111",
         "The Ethernet controller's internal PHY: 32 16-bit management registers, numbered 0 to 31 (the "
         "offset column gives the number), not on the bus but reached by bit-banging management frames "
         "through the low byte of the controller's MGMT (bank 3, offset 0x8): bit 0 carries data to the PHY, "
         "bit 1 data from it, bit 2 is the clock, and the PHY takes bit 0 on each rising edge of bit 2. A "
         "frame is 32 ones, the start bits 0 1, the opcode (1 0 read, 0 1 write, 1 1 both: the data bits "
         "show "
         "the register and what they carry then replaces it, 0 0 neither: the frame passes without effect), "
         "the PHY address in 5 bits "
         "(only address 0 answers; another abandons the frame), the register number in 5 bits, two "
         "turnaround clocks and 16 data bits, most significant first: a read shows each data bit on bit 1 "
         "from the second turnaround clock on, a write stores the bits after the sixteenth. Registers the "
         "table does not list reset to 0 and keep what is written. CONTROL bit 14 is the second way to loop "
         "frames back. The controller's soft reset (RCR SOFT_RST) resets the registers.",
         phy_registers::kTable,
         {}},
        {"lcd",
         "LCD",
         "TQB2_LCD",
         "The 320 x 240 display behind the synchronous serial port, with no registers of its own on the bus: "
         "each word the serial port sends is one byte of the index and data transfers below, framed by the "
         "chip select and reset lines of the FPGA system control.",
         nms::kLcdRegisterTable,
         {}},
        {"touch_screen",
         "Touch screen",
         "TQB2_TouchScreen",
         "The lines of the two-wire serial bus to the touch-screen controller, which the guest drives bit by "
         "bit; CTRL_STATUS says how the controller's registers are read and written, and the touch-screen "
         "controller's section gives them. Both lines are high after reset: a transfer opens as the lines "
         "below say.",
         nms::kTouchScreenRegisterTable,
         {},
         nullptr,
         &writeTouchLines},
        {"touch_screen_controller",
         "Touch-screen controller",
         "TQB2_TouchScreen",
         "The controller behind the touch screen's serial bus: byte registers, numbered as the offset column "
         "gives, that the guest reads and writes through the touch screen's CTRL_STATUS and CTRL_CLEAR, the "
         "position and pen taken from the front panel at each read. The width after a name (8-bit, 16-bit; "
         "none for 32 bits) is how many bytes a read sends.",
         nms::touch_controller::kTable,
         {}},
        {"audio",
         "Audio",
         "TQB2_Audio",
         "Stands in for the audio interface: a window that answers and makes no sound.",
         nms::kAudioRegisterTable,
         {}},
        {"socket_bridge",
         "Socket bridge",
         "VSocketBridge",
         "Gives the guest host sockets (the README's Host bridges section says what a socket may bind). A "
         "4-byte write of the guest address of a request block to an operation's register runs the operation "
         "within the write: the bridge reads the block's words and the memory they point to with its own bus "
         "master, runs the operation on the host, writes what it returns, and stores the result in word 0 "
         "last. Sockets never block: an operation that would answers -6 (a connection being made -7), and "
         "the "
         "guest asks again. Other "
         "widths do nothing, every read answers 0, and an access at 0x40 or above fails. The bridge takes no "
         "debug access (a debugger's access fails and prints the framework's report of a call to an "
         "undefined behaviour): a bus master such as a DMA controller writes its registers.",
         vsocket_registers::kTable,
         {},
         nullptr,
         socketBridgeDetails},
        {"io_bridge",
         "I/O bridge",
         "VIOBridge",
         "A register window whose behaviour the bridge's Python script gives (the README's Host bridges "
         "section says where the script is found): two signal registers and 64 value registers, each use "
         "calling the script function named below, with unsigned 32-bit numbers but for the values, which "
         "are "
         "signed. Only 4-byte accesses act; offsets from 0x110 on read 0. Without its script an access "
         "prints "
         "a message, reads 0 and changes nothing. A debugger's read answers the stored registers without the "
         "script (so 0 without it); its write acts as the guest's only when the script runs and the access "
         "is "
         "one aligned register. A script function's failures are printed as at the streaming bridges: "
         "the first, and at the script's end how many followed.",
         vio_registers::kTable,
         {}},
        {"streaming_bridge",
         "Streaming bridge",
         "VSIBridge",
         "A register window whose behaviour the bridge's Python script gives (the README's Host bridges "
         "section says where the scripts are found), with a timer on its own 1 MHz clock, a DMA engine that "
         "moves one block between guest memory and the script at each timer event through the bridge's own "
         "bus master, and the interrupt output intr. Only aligned 4-byte accesses act, and only while the "
         "script runs: without it an access is a fatal error naming the script, and the run ends. The "
         "script's functions named below are called as the registers are used, each with unsigned 32-bit "
         "numbers except the DMA's bytearray; where a row says so, what a function returns replaces the "
         "value "
         "(its low 32 bits), and a function that returns None or another value that is no integer of 0 or "
         "more, or that raises, gives 0xFFFFFFFF. A function's first failure (that value, a raise, a "
         "missing function) prints \"Python function <name> failed\" with the Python error; its later "
         "failures print nothing, and the script's end says how many there were. The bridge takes no debug "
         "access (a debugger's access "
         "fails "
         "and prints the framework's report of a call to an undefined behaviour).",
         vsi_registers::kTable,
         {},
         nullptr,
         writeBridgeReach},
    };
}

}  // namespace

// Gives the one shared table by constant reference, so callers can keep pointers to its entries:
// the vector neither grows nor changes after it is built. Such pointers end with the static
// objects, so code that runs during the program's exit should not rely on them. The first call
// pays for building the table and later ones only return it.
const std::vector<DeviceKind>& deviceKinds() {
    // Being local to the function, the table is built when first asked for, not at program start
    // in an order that depends on the linker. The language makes the first call complete the
    // construction before any other thread gets the reference. While makeKinds runs, nothing it
    // calls, uvoDmacRows included, may ask for deviceKinds(), because entering this line again
    // during its own initialisation is undefined. If the construction throws, the next call tries
    // again.
    static const std::vector<DeviceKind> kinds = makeKinds();
    return kinds;
}

// Finds a kind by its anchor, comparing the whole text with case: "uart" passes the three timer
// entries and returns the fourth, while the title "UART" finds nothing. The pointer leads into the
// shared table, so the caller must not delete it. Each call walks the table from the start, which
// suits a generator that looks up one kind per row.
const DeviceKind* findDeviceKind(const std::string& anchor) {
    // Iterating by reference matters: the address returned below must be that of the table's
    // entry, and a copy would be gone when the loop ends.
    for (const DeviceKind& kind : deviceKinds()) {
        // With two entries of the same anchor the first would hide the second from every lookup,
        // although a walk over the table would still list both.
        if (anchor == kind.anchor) return &kind;
    }
    // Null means that no section describes the kind. The instance table's writer reads the title
    // without testing for this, so a new kind in board_instances.def needs its entry in makeKinds
    // in the same change.
    return nullptr;
}

}  // namespace zrk::docref
