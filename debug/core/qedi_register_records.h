// Register groups, register descriptions and register values exchanged with
// debuggers. Layouts are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "debug/core/text_field.h"

namespace quorix {

// The fields add up to 4 + 1024 + 4 + 1024 + 1 = 2057 bytes, and 3 bytes of tail padding round the
// size to 2060. Array entries are therefore 2060 bytes apart, though a copy needs to move only
// 2057.
struct QEDIRegisterGroup_t {
    uint32_t groupId = 0;
    char name[kTextFieldSize] = {};
    uint32_t registerCount = 0;
    char description[kTextFieldSize] = {};
    uint8_t propertiesFlag = 0;
};

// Bytes of QEDIRegisterGroup_t that carry fields; copies move this many.
constexpr std::size_t kRegisterGroupFieldBytes = 2057;

static_assert(offsetof(QEDIRegisterGroup_t, name) == 4, "layout");
static_assert(offsetof(QEDIRegisterGroup_t, registerCount) == 1028, "layout");
static_assert(offsetof(QEDIRegisterGroup_t, description) == 1032, "layout");
// Ties the copy length to the last field: a field added behind propertiesFlag would be left out of
// copies unless the constant grows too.
static_assert(offsetof(QEDIRegisterGroup_t, propertiesFlag) == kRegisterGroupFieldBytes - 1, "layout");
static_assert(sizeof(QEDIRegisterGroup_t) == 2060, "layout");

// Display kinds of a register.
enum : uint32_t {
    QEDI_DISPLAY_TEXT = 4,     // carries stringText
    QEDI_DISPLAY_SYMBOLS = 5,  // carries a symbol table
    QEDI_DISPLAY_STRING = 6,   // a string register
};

// Access modes 1 and 4 refuse writes; the others allow them.
constexpr bool registerAccessModeAllowsWrite(uint32_t accessMode) {
    // Unlisted modes count as writable, so a new read-only mode has to be added to this test.
    return accessMode != 1 && accessMode != 4;
}
static_assert(!registerAccessModeAllowsWrite(1) && !registerAccessModeAllowsWrite(4) &&
                  registerAccessModeAllowsWrite(0) && registerAccessModeAllowsWrite(2),
              "read-only access modes");

// The layout assumes 8-byte pointers: symbolCount ends at 2076 and padding moves symbols to 2080.
// With 4-byte pointers the offset checks below fail to compile.
struct QEDIRegisterInfo_t {
    char name[kTextFieldSize] = {};
    char description[kTextFieldSize] = {};
    uint32_t registerId = 0;
    uint32_t bitsWide = 0;
    uint32_t tableFlag = 0;
    uint32_t isCompound = 0;
    uint32_t subRegisterCount = 0;
    uint32_t display = 0;
    uint32_t symbolCount = 0;
    // A bare pointer, so copying the record does not copy the table, which must outlive every copy
    // that is read.
    const void* symbols = nullptr;
    char stringText[kTextFieldSize] = {};
    uint32_t lsbOffset = 0;
    // Starts at all ones because 0 is a valid DWARF register number.
    uint32_t dwarfIndex = 0xFFFFFFFFu;
    uint8_t flagG = 0;
    uint8_t flagH = 0;
    // Two bytes of padding after flagH bring this field to 3124.
    uint32_t reserved4 = 0;
    // The default 0 allows writes according to registerAccessModeAllowsWrite.
    uint32_t accessMode = 0;
    uint32_t reserved5 = 0;
};

static_assert(offsetof(QEDIRegisterInfo_t, description) == 1024, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, registerId) == 2048, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, bitsWide) == 2052, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, tableFlag) == 2056, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, isCompound) == 2060, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, subRegisterCount) == 2064, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, display) == 2068, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, symbolCount) == 2072, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, symbols) == 2080, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, stringText) == 2088, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, lsbOffset) == 3112, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, dwarfIndex) == 3116, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, flagG) == 3120, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, flagH) == 3121, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, reserved4) == 3124, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, accessMode) == 3128, "layout");
static_assert(offsetof(QEDIRegisterInfo_t, reserved5) == 3132, "layout");
static_assert(sizeof(QEDIRegisterInfo_t) == 3136, "layout");

constexpr std::size_t kRegisterValueChunkBytes = 16;

// Carries at most 16 bytes of a register. A 512-bit register has 64 bytes and so takes 64 / 16 = 4
// records with the same registerId, told apart by chunkIndex 0 to 3.
struct QEDIRegisterValue_t {
    uint32_t registerId = 0;
    uint8_t bytes[kRegisterValueChunkBytes] = {};
    // Ends at offset 22, so 2 bytes of padding precede accessField at 24.
    uint16_t chunkIndex = 0;
    uint32_t accessField = 0;
};

static_assert(offsetof(QEDIRegisterValue_t, bytes) == 4, "layout");
static_assert(offsetof(QEDIRegisterValue_t, chunkIndex) == 20, "layout");
static_assert(offsetof(QEDIRegisterValue_t, accessField) == 24, "layout");
// Nothing in the record needs more than 4-byte alignment, so arrays have a stride of 28 bytes and
// bytes may not be aligned for 64-bit access; copy wider values out instead of casting the
// pointer.
static_assert(sizeof(QEDIRegisterValue_t) == 28, "layout");

}  // namespace quorix
