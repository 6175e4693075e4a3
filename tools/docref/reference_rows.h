// The rows the component reference is written from: a device kind's
// registers (each with what its fields do, in a line), the board's
// instances of the kinds with their base address at each platform type,
// and the notes that keep a register's reset value out of the check
// against the running program.
#pragma once

#include <cstdint>
#include <vector>

#include "peripherals/common/identification.h"

namespace zrk::docref {

inline constexpr int kPlatformTypes = 4;
inline constexpr uint64_t kUnmapped = ~uint64_t{0};

// Why a register's value after reset is not read back by the check.
enum class Note : uint8_t {
    Plain,       // read back at every type where the block is mapped
    Live,        // follows time or a peer of the block
    ReadEffect,  // reading it changes the block
    Setting,     // follows the instance's parameters
    WriteOnly,   // no access reads it
};

// One register, or (kind Identification) the twelve identification
// registers at 0xFD0 to 0xFFC computed from `id` (which read 0 below type 2
// for IdentificationFromType2). A register of `bytes` other than 4 is
// accessed at that width; one of a banked block (`bank` not kNoBank) is seen
// once its bank is selected.
struct RegisterRow {
    enum Kind : uint8_t { Register, Identification, IdentificationFromType2 } kind;
    uint32_t offset;
    const char* name;
    const char* access;
    uint32_t reset;           // at platform types 0 and 1
    uint32_t resetFromType2;  // at platform types 2 and 3
    Note note;
    const char* fields;
    loom::periph::IdentificationValues id;
    uint8_t bytes;
    int8_t bank;
};

inline constexpr int8_t kNoBank = -1;

struct DeviceKind {
    const char* anchor;
    const char* title;
    const char* componentType;
    const char* summary;
    std::vector<RegisterRow> rows;
};

// An instance of a kind below the board ("UART0", "hlx200.timer0") and the
// address of its registers in cpu0's secure view at each platform type.
struct BoardInstance {
    const char* path;
    const char* kind;
    uint64_t base[kPlatformTypes];
};

}  // namespace zrk::docref
