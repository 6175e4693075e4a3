// The tables that describe a generated leaf component beyond its type row
// (framework/generated/generated_type_row.h: type name, category,
// description, own parameter list, children, constructor): the property
// texts that differ from the defaults, how integer parameters are stored,
// the registers of its debug view and its port table. One implementation
// (leaf_component.h) serves every leaf from these rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "framework/composite/register_rows.h"
#include "framework/generated/generated_type_row.h"

namespace loom {

struct PortOnlyRow;

// An own integer parameter not stored in 64 bits: kept in `widthBits` bits
// and read back sign-extended when `isSigned`. Booleans need no row.
struct LeafStorageRow {
    uint32_t id;
    uint8_t widthBits;
    bool isSigned;
};

// One register of the debug view, before "ETFR", in group "Default": its
// `number` (the byte offset in the register block, or the map's base plus
// the offset) is what the register routines receive.
struct LeafRegisterRow {
    const char* name;
    uint32_t number;
    uint32_t bitsWide;
    const char* description;
    // The debugger's access: 0 read-write, 1 read-only.
    uint32_t accessMode = 0;
};

inline constexpr uint32_t kNoReadOnlyRegisters = UINT32_MAX;

// The debug view of a device's register table (register_rows.h): its rows
// marked inDebugView, in order, numbered by their offsets, described by their
// titles. A debugger's write goes through the device's register write, as a
// bus write does, so a write the device ignores (a status or a count) is
// taken and ignored as on the bus: every register is read-write but those
// numbered `readOnlyFrom` and above (identification registers the device
// keeps from debuggers). Count is debugViewCount(rows):
//   constexpr auto kView = loom::debugViewOf<loom::debugViewCount(kRows)>(kRows);
template <size_t N>
constexpr size_t debugViewCount(const RegisterRow (&rows)[N]) {
    size_t count = 0;
    for (const RegisterRow& row : rows) count += row.inDebugView;
    return count;
}

template <size_t Count, size_t N>
constexpr std::array<LeafRegisterRow, Count> debugViewOf(const RegisterRow (&rows)[N],
                                                         uint32_t readOnlyFrom = kNoReadOnlyRegisters) {
    std::array<LeafRegisterRow, Count> view{};
    size_t next = 0;
    for (const RegisterRow& row : rows) {
        if (!row.inDebugView) continue;
        view[next++] = {row.name, row.offset, row.bytes * 8u, row.title, row.offset < readOnlyFrom ? 0u : 1u};
    }
    return view;
}

// The documentation reference of every leaf type unless its texts say
// otherwise.
inline constexpr const char* kLeafDocumentationFile = "doc/library_components.html#peripherals";

// The per-type texts of the property table; a null text takes the default:
// `component_name` the type name, `component_type` the type's category,
// `description` the type's description, `documentation_file`
// kLeafDocumentationFile, `hidden` "0". Every other property is fixed.
struct LeafPropertyTexts {
    const char* componentName = nullptr;
    const char* componentType = nullptr;
    const char* description = nullptr;
    const char* documentationFile = nullptr;
    const char* hidden = nullptr;
};

// A leaf type: one description per type row, whose tables live as long as
// the process (the shell keeps what it builds from them by the row's
// address).
struct LeafDescription {
    const GeneratedTypeRow* type;
    LeafPropertyTexts texts;
    const LeafStorageRow* storage;
    size_t storageCount;
    const LeafRegisterRow* registers;
    size_t registerCount;
    // The port table of the type's port-only class; may be null.
    const PortOnlyRow* ports;
};

}  // namespace loom
