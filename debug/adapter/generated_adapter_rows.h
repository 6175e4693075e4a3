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
    GeneratedAdapterSpecial special;
};

namespace generated_adapter_rows {
constexpr const char* kRelease = kReleaseVersionText;
constexpr GeneratedAdapterSpecial kNone = GeneratedAdapterSpecial::none;
constexpr GeneratedAdapterSpecial kRam = GeneratedAdapterSpecial::ramContents;

// clang-format off
inline constexpr GeneratedAdapterRow kTable[] = {
    {"ZRK_TQB2_Tessel_Z44_UVO",                "1.0",         kNone},
    {"ZRK_TQB2_UVO",                           kRelease,      kNone},
    {"QWELL_GPIO",                             kRelease,      kNone},
    {"GPIO_Connection_Test",                   "1.0",         kNone},
    {"GPIO_Port_Transfer",                     "1.0",         kNone},
    {"GPIO1_Connection_Test",                  "1.0",         kNone},
    {"RAMDevice",                              kRelease,      kRam},
    {"QWELL_UART",                             kRelease,      kNone},
    {"TQB2_VGA",                               kRelease,      kNone},
    {"TarnSS_PeripheralProtectionController",  kRelease,      kNone},
    {"QWELL_SysCtrl",                          kRelease,      kNone},
    {"QWELL_Watchdog",                         kRelease,      kNone},
    {"OrGate",                                 kRelease,      kNone},
    {"BD417_DMAC",                             kRelease,      kNone},
    {"ClockTimerThread",                       kRelease,      kNone},
    {"ClockTimerThread64",                     kRelease,      kNone},
    {"SchedulerThread",                        kRelease,      kNone},
    {"SchedulerThreadEvent",                   kRelease,      kNone},
    {"LabellerIdauSecurity",                   kRelease,      kNone},
    {"SecurityModifier",                       kRelease,      kNone},
    {"QFXBusRouter",                           kRelease,      kNone},
    {"QFXBusExclusiveSquasher",                kRelease,      kNone},
    {"FPGA_SysCtrl",                           kRelease,      kNone},
    {"CounterModule",                          kRelease,      kNone},
    {"TarnSS_MemoryProtectionController",      kRelease,      kNone},
    {"TQB2_Audio",                             kRelease,      kNone},
    {"QWELL_DualTimer",                        kRelease,      kNone},
    {"TQB2_LCD",                               kRelease,      kNone},
    {"TQB2_SecureCtrl",                        kRelease,      kNone},
    {"QWELL_Timer",                            kRelease,      kNone},
    {"TQB2_Visualisation",                     kRelease,      kNone},
    {"BS223_SSP_TQB2",                         "0.0.2479",    kNone},
    {"SignalRouter",                           "unreleased",  kNone},
    {"HLX200",                                 kRelease,      kNone},
    {"TarnSS_AccessControlGate",               kRelease,      kNone},
    {"TarnSS_CPUIdentity",                     kRelease,      kNone},
    {"TarnSS_SystemControl",                   kRelease,      kNone},
    {"TarnSS_SystemInfo",                      kRelease,      kNone},
    {"TarnSS_MessageHandlingUnit",             kRelease,      kNone},
    {"TAVI_DualTimer",                         "1.0",         kNone},
    {"TQB2_TouchScreen",                       kRelease,      kNone},
    // The processor core of the processor-model library, with its own adapter class there.
    {"VELKTesselZ44JXT",                       kRelease,      kNone},
};
// clang-format on

}  // namespace generated_adapter_rows

inline constexpr const auto& kGeneratedAdapterRows = generated_adapter_rows::kTable;

inline constexpr std::size_t kGeneratedAdapterRowCount = std::size(kGeneratedAdapterRows);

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
