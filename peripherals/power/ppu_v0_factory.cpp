/*
 * Holds the PPUv0 type's target information and parameter records, and serves them in two ways.
 * The factory's constructor passes them to the generic single-entry factory, while ppuV0Entry
 * wraps them for the unit, whose constructor describes its debug adapter with them. Both ways use
 * the same tables, so a parameter added here appears in each.
 */
#include "peripherals/power/ppu_v0_factory.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

using quorix::QEDI_PARAM_BOOL;
using quorix::QEDI_PARAM_INT;
using quorix::QEDI_PARAM_STRING;

// clang-format off
const quorix::QEDIParameterInfo_t kPPUv0Parameters[] = {
    {0,  "device_channels",        QEDI_PARAM_INT,    "Number of device channels (0: P-Channel, 1-8: Q-Channels)", 0, 0, 8, 0, "0"},
    {1,  "default_power_state_on", QEDI_PARAM_BOOL,   "Default power state ON", 0, 0, 1, 0, "false"},
    {2,  "func_ret",               QEDI_PARAM_INT,    "Functional Retention (0: not supported, 1: static, 2: dynamic)", 0, 0, 2, 0, "0"},
    {3,  "mem_off",                QEDI_PARAM_INT,    "Memory Off (0: not supported, 1: static, 2: dynamic)", 0, 0, 2, 0, "0"},
    {4,  "full_ret",               QEDI_PARAM_INT,    "Full Retention (0: not supported, 1: static, 2: dynamic)", 0, 0, 2, 0, "0"},
    {5,  "mem_ret",                QEDI_PARAM_INT,    "Memory Retention (0: not supported, 1: static, 2: dynamic)", 0, 0, 2, 0, "0"},
    {6,  "dynamic_off",            QEDI_PARAM_BOOL,   "Dynamic Off", 0, 0, 1, 0, "false"},
    {7,  "dynamic_on",             QEDI_PARAM_BOOL,   "Dynamic On", 0, 0, 1, 0, "false"},
    {8,  "logic_ret",              QEDI_PARAM_INT,    "Logic Retention (0: not supported, 1: static, 2: dynamic)", 0, 0, 2, 0, "0"},
    {9,  "dynamic_warm_reset",     QEDI_PARAM_BOOL,   "Dynamic Warm Reset", 0, 0, 1, 0, "false"},
    {10, "use_active_signal",      QEDI_PARAM_BOOL,   "Use device-active signal", 0, 0, 1, 0, "false"},
    {11, "revision",               QEDI_PARAM_STRING, "Revision", 0, 0, 0, 0, "r0p0"},
};
// clang-format on

const quorix::QEDITargetInfo_t kPPUv0Target("PPUv0", "unreleased",
                                            "VELK Power Policy Unit (PPU) architectural model", "Peripheral",
                                            static_cast<uint32_t>(std::size(kPPUv0Parameters)));

}  // namespace

// The parameter count is not passed separately: the target information takes it from the array's
// size, at present 12.
PPUv0ComponentFactory::PPUv0ComponentFactory() : SingleEntryFactory(kPPUv0Target, kPPUv0Parameters) {}

// The entry is a function-local static, built on the first call and shared by later ones, so the
// returned reference stays valid after the call. It points at the file's tables and copies only
// the count.
const loom::ComponentInstanceInfo& ppuV0Entry() {
    static const loom::ComponentInstanceInfo entry{&kPPUv0Target, kPPUv0Target.parameterCount,
                                                   kPPUv0Parameters, "", nullptr};
    return entry;
}

PPUv0ComponentFactory* create_PPUv0_factory() {
    // Allocated with new and handed over as a plain pointer; nothing here keeps track of it.
    return new PPUv0ComponentFactory;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
