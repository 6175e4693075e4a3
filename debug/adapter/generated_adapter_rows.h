// What sets the debug adapters of the generated component types apart: one
// row per type, in one table. Everything else of an adapter is common
// (debug/adapter/generated_adapter.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "framework/generated/generated_type_info.h"

namespace loom {

// An adapter's addition beyond its target features.
enum class GeneratedAdapterSpecial : uint8_t {
    none,
    // The memory space "ram_contents", built by the type's own adapter class
    // from its component's size and accessors.
    ramContents,
};

struct GeneratedAdapterRow {
    const char* typeName;
    const char* version;
    // Id of the component's "ETFR" register: 1 when its register table holds
    // registers of its own before it, 0 when "ETFR" is the only one.
    uint32_t etfrRegisterId;
    bool ownRegisters;
    GeneratedAdapterSpecial special;
};

namespace generated_adapter_rows {
constexpr const char* kRelease = kGeneratedTypeVersion;
constexpr GeneratedAdapterSpecial kNone = GeneratedAdapterSpecial::none;
constexpr GeneratedAdapterSpecial kRam = GeneratedAdapterSpecial::ramContents;

// clang-format off
inline constexpr GeneratedAdapterRow kTable[] = {
    {"ZRK_TQB2_Tessel_Z44_UVO",                "1.0",         0, false, kNone},
    {"ZRK_TQB2_UVO",                           kRelease,      0, false, kNone},
    {"QWELL_GPIO",                             kRelease,      1, true,  kNone},
    {"GPIO_Connection_Test",                   "1.0",         0, false, kNone},
    {"GPIO_Port_Transfer",                     "1.0",         0, false, kNone},
    {"GPIO1_Connection_Test",                  "1.0",         0, false, kNone},
    {"RAMDevice",                              kRelease,      0, false, kRam},
    {"QWELL_UART",                             kRelease,      1, true,  kNone},
    {"TQB2_VGA",                               kRelease,      0, false, kNone},
    {"TarnSS_PeripheralProtectionController",  kRelease,      0, false, kNone},
    {"QWELL_SysCtrl",                          kRelease,      1, true,  kNone},
    {"QWELL_Watchdog",                         kRelease,      1, true,  kNone},
    {"OrGate",                                 kRelease,      0, false, kNone},
    {"BD417_DMAC",                             kRelease,      1, true,  kNone},
    {"ClockTimerThread",                       kRelease,      0, false, kNone},
    {"ClockTimerThread64",                     kRelease,      0, false, kNone},
    {"SchedulerThread",                        kRelease,      0, false, kNone},
    {"SchedulerThreadEvent",                   kRelease,      0, false, kNone},
    {"LabellerIdauSecurity",                   kRelease,      0, false, kNone},
    {"SecurityModifier",                       kRelease,      0, false, kNone},
    {"QFXBusRouter",                           kRelease,      0, false, kNone},
    {"QFXBusExclusiveSquasher",                kRelease,      0, false, kNone},
    {"FPGA_SysCtrl",                           kRelease,      1, true,  kNone},
    {"CounterModule",                          kRelease,      0, false, kNone},
    {"TarnSS_MemoryProtectionController",      kRelease,      1, true,  kNone},
    {"TQB2_Audio",                             kRelease,      0, false, kNone},
    {"QWELL_DualTimer",                        kRelease,      1, true,  kNone},
    {"TQB2_LCD",                               kRelease,      0, false, kNone},
    {"TQB2_SecureCtrl",                        kRelease,      1, true,  kNone},
    {"QWELL_Timer",                            kRelease,      1, true,  kNone},
    {"TQB2_Visualisation",                     kRelease,      0, false, kNone},
    {"BS223_SSP_TQB2",                         "0.0.2479",    1, true,  kNone},
    {"SignalRouter",                           "unreleased",  0, false, kNone},
    {"HLX200",                                 kRelease,      0, false, kNone},
    {"TarnSS_AccessControlGate",               kRelease,      0, false, kNone},
    {"TarnSS_CPUIdentity",                     kRelease,      1, true,  kNone},
    {"TarnSS_SystemControl",                   kRelease,      1, true,  kNone},
    {"TarnSS_SystemInfo",                      kRelease,      1, true,  kNone},
    {"TarnSS_MessageHandlingUnit",             kRelease,      1, true,  kNone},
    {"TAVI_DualTimer",                         "1.0",         0, false, kNone},
    {"TQB2_TouchScreen",                       kRelease,      1, true,  kNone},
    // The processor core of the processor-model library, with its own adapter class there.
    {"VELKTesselZ44JXT",                       kRelease,      1, true,  kNone},
};
// clang-format on

}  // namespace generated_adapter_rows

inline constexpr const auto& kGeneratedAdapterRows = generated_adapter_rows::kTable;

inline constexpr std::size_t kGeneratedAdapterRowCount = std::size(kGeneratedAdapterRows);

constexpr bool etfrIdsFollowOwnRegisters() {
    for (const GeneratedAdapterRow& row : kGeneratedAdapterRows)
        if (row.etfrRegisterId != (row.ownRegisters ? 1u : 0u)) return false;
    return true;
}
static_assert(etfrIdsFollowOwnRegisters(), "\"ETFR\" comes after a type's own registers");

// Index of the row of `typeName`, or kGeneratedAdapterRowCount when there is
// none. In a constant expression, generatedAdapterRowIndex refuses to compile
// for a name without a row.
constexpr std::size_t findGeneratedAdapterRowIndex(std::string_view typeName) {
    for (std::size_t i = 0; i < kGeneratedAdapterRowCount; ++i)
        if (typeName == kGeneratedAdapterRows[i].typeName) return i;
    return kGeneratedAdapterRowCount;
}

constexpr std::size_t generatedAdapterRowIndex(std::string_view typeName) {
    const std::size_t index = findGeneratedAdapterRowIndex(typeName);
    if (index == kGeneratedAdapterRowCount)
        throw std::logic_error("no generated adapter row of that type name");
    return index;
}

// The row of `typeName`, or null (also for a null name).
inline const GeneratedAdapterRow* findGeneratedAdapterRow(const char* typeName) {
    if (typeName == nullptr) return nullptr;
    const std::size_t index = findGeneratedAdapterRowIndex(typeName);
    return index < kGeneratedAdapterRowCount ? &kGeneratedAdapterRows[index] : nullptr;
}

}  // namespace loom
