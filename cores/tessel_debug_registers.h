// The rows of the core's debug registers, which both its debug adapter and
// its debug-and-trace instance show: names, groups, widths, whether a write
// is refused, and a one-sentence description each.
#pragma once

#include <cstdint>

namespace velk {

struct TesselRegisterRow {
    const char* name;
    const char* group;
    // What TesselCore::readDebugRegister and writeDebugRegister take.
    uint32_t number;
    uint32_t bitsWide;
    bool readOnly;
    const char* description;
};

struct TesselRegisterGroup {
    const char* name;
    const char* description;
};

// The groups in the order their registers come.
inline constexpr TesselRegisterGroup kTesselRegisterGroups[] = {
    {"Core", "Core registers and the program status register."},
    {"Interrupts", "Interrupt lines as the core latches them."},
    {"Status", "Read-only state of the core around execution."},
};

}  // namespace velk
