// What the component reference is written from: each device kind with its
// register table (the one the device itself runs on, register_rows.h) and
// identification block, and the board's instances of the kinds with their
// base address at each platform type.
#pragma once

#include <cstdint>
#include <ostream>

#include "debug/core/params.h"
#include "framework/composite/register_rows.h"
#include "peripherals/common/identification.h"

namespace zrk::docref {

inline constexpr int kPlatformTypes = 4;
inline constexpr uint64_t kUnmapped = ~uint64_t{0};

// The twelve identification registers at 0xFD0 to 0xFFC, computed from
// `values`; they read 0 below type 2 where `fromType2`.
struct IdentificationBlock {
    const loom::periph::IdentificationValues* values = nullptr;
    bool fromType2 = false;
};

struct DeviceKind {
    const char* anchor;
    const char* title;
    const char* componentType;
    const char* summary;
    loom::RegisterTable registers;
    IdentificationBlock identification;
    // The value after reset of the register at `offset` on an instance built
    // from `properties`, for the rows that follow the instance's parameters;
    // null where the kind does not compute it.
    uint32_t (*resetOf)(uint32_t offset, const loom::Params& properties) = nullptr;
    // Writes what the kind's section adds after its registers; null for
    // nothing.
    void (*details)(std::ostream& out) = nullptr;
};

// An instance of a kind below the board ("UART0", "hlx200.timer0") and the
// address of its registers in cpu0's secure view at each platform type.
struct BoardInstance {
    const char* path;
    const char* kind;
    uint64_t base[kPlatformTypes];
};

}  // namespace zrk::docref
