// A device's registers as rows: one table per device kind, declared once and
// read by the device (its offsets and its debug view's register table) and
// by the component reference's generator (tools/docref), so the page cannot
// say one thing and the program another.
//
// A table is constexpr data: each register lists its fields, lowest bits
// last or first as the device's description gives them; a field's value
// after reset is taken from its register's, and a register's access from
// its fields, so neither is written twice.
#pragma once

#include <cstddef>
#include <cstdint>

namespace loom {

// How one field answers the guest.
enum class FieldAccess : uint8_t {
    ReadWrite,        // reads back what was last written (or what the block made of it)
    ReadOnly,         // shows the block's state; writes leave it
    WriteOneToClear,  // shows the block's state; writing 1 clears it, 0 leaves it
    WriteOneToSet,    // shows the block's state; writing 1 sets it, 0 leaves it
    WriteOnly,        // a write acts; reads 0
    ReadsZero,        // reserved: reads 0, writes ignored
};

// Bits msb..lsb of a register.
struct RegisterField {
    uint8_t msb;
    uint8_t lsb;
    const char* name;
    FieldAccess access;
    const char* meaning;

    constexpr uint32_t mask() const {
        const uint32_t width = msb - lsb + 1u;
        return (width >= 32 ? ~uint32_t{0} : (uint32_t{1} << width) - 1u) << lsb;
    }
    constexpr uint32_t valueIn(uint32_t word) const { return (word & mask()) >> lsb; }
};

struct RegisterFieldList {
    const RegisterField* rows = nullptr;
    size_t count = 0;

    constexpr const RegisterField* begin() const { return rows; }
    constexpr const RegisterField* end() const { return rows + count; }
};

template <size_t N>
constexpr RegisterFieldList fieldsOf(const RegisterField (&rows)[N]) {
    return {rows, N};
}

// Why a register's value after reset cannot be read back as a constant.
enum class ResetNote : uint8_t {
    Plain,       // reads its value after reset at every type where the block is mapped
    Live,        // follows time or a peer of the block
    ReadEffect,  // reading it changes the block
    Setting,     // follows the instance's parameters
    Unreadable,  // no access reads it back (written only, or not on a bus)
};

// The register's access as a whole, derived from its fields.
enum class RegisterAccess : uint8_t { ReadWrite, ReadOnly, WriteOnly };

struct RegisterRow {
    uint32_t offset;
    const char* name;
    // The debug view's description, as the device's description gives it
    // (may be empty).
    const char* title;
    RegisterFieldList fields;
    uint32_t reset = 0;           // value after reset at platform types 0 and 1
    uint32_t resetFromType2 = 0;  // at platform types 2 and 3
    ResetNote note = ResetNote::Plain;
    // What the register does beyond its fields (a window, a side effect, a
    // deliberate departure); may be null.
    const char* remark = nullptr;
    uint8_t bytes = 4;  // the access width the block takes
    int8_t bank = -1;   // a banked register is seen once its bank is selected
    bool inDebugView = true;

    constexpr uint32_t resetAt(int platformType) const { return platformType < 2 ? reset : resetFromType2; }

    constexpr RegisterAccess access() const {
        bool reads = false, writes = false;
        for (const RegisterField& field : fields) {
            reads |= field.access != FieldAccess::WriteOnly && field.access != FieldAccess::ReadsZero;
            writes |= field.access != FieldAccess::ReadOnly && field.access != FieldAccess::ReadsZero;
        }
        if (!writes) return RegisterAccess::ReadOnly;  // reads 0 where no field reads
        if (!reads) return RegisterAccess::WriteOnly;
        return RegisterAccess::ReadWrite;
    }
};

struct RegisterTable {
    const RegisterRow* rows = nullptr;
    size_t count = 0;

    constexpr const RegisterRow* begin() const { return rows; }
    constexpr const RegisterRow* end() const { return rows + count; }

    // The row at offset (of bank, where banked), or null.
    constexpr const RegisterRow* find(uint32_t offset, int bank = -1) const {
        for (const RegisterRow& row : *this) {
            if (row.offset == offset && (row.bank < 0 || row.bank == bank)) return &row;
        }
        return nullptr;
    }
};

template <size_t N>
constexpr RegisterTable tableOf(const RegisterRow (&rows)[N]) {
    return {rows, N};
}

}  // namespace loom
