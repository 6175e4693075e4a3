// The peripheral identification block: twelve read-only byte registers at
// 0xFD0 to 0xFFC, one byte in bits 7:0 of each word.
#pragma once

#include <array>
#include <cstdint>

#include "framework/composite/register_rows.h"

namespace loom::periph {

enum class DesignerLayout {
    Jep106,        // designer code 0x5A7: continuation count 5, identity 0x27
    DesignerByte,  // the older designer byte 0x5C
};

struct IdentificationValues {
    uint32_t partNumber = 0;  // 12 bits
    uint8_t revision = 0;     // 4 bits
    uint8_t pidr3 = 0;
    uint8_t count4k = 0;  // 4 bits
    DesignerLayout layout = DesignerLayout::Jep106;
};

constexpr uint64_t IDENTIFICATION_FIRST = 0xFD0;
constexpr uint64_t IDENTIFICATION_LAST = 0xFFC;

// The bytes at 0xFD0, 0xFD4, ..., 0xFFC in that order: PIDR4 to PIDR7, PIDR0
// to PIDR3, CIDR0 to CIDR3.
constexpr std::array<uint8_t, 12> identificationBytes(const IdentificationValues& values) {
    constexpr uint32_t kJep106Continuation = 0x5;
    constexpr uint32_t kJep106Identity = 0x27;
    constexpr uint32_t kJedecUsed = 0x8;  // PIDR2 bit 3
    constexpr uint32_t kDesignerByte = 0x5C;
    const bool jep106 = values.layout == DesignerLayout::Jep106;
    const uint32_t continuation = jep106 ? kJep106Continuation : 0;
    // Designer bits 3:0 go to PIDR1 bits 7:4, the rest to PIDR2 bits 3:0.
    const uint32_t designer = jep106 ? kJep106Identity : kDesignerByte;
    const uint32_t pidr2Designer = jep106 ? (((designer >> 4) & 0x7) | kJedecUsed) : ((designer >> 4) & 0xF);
    const uint32_t part = values.partNumber;
    auto byteOf = [](uint32_t value) { return static_cast<uint8_t>(value & 0xFF); };
    return {
        byteOf(continuation | (uint32_t{values.count4k} & 0xF) << 4),
        0,
        0,
        0,
        byteOf(part),
        byteOf(((part >> 8) & 0xF) | (designer & 0xF) << 4),
        byteOf(pidr2Designer | (uint32_t{values.revision} & 0xF) << 4),
        values.pidr3,
        0x0D,
        0xF0,
        0x05,
        0xB1,
    };
}

// True for the twelve word offsets of the block.
constexpr bool isIdentificationOffset(uint64_t offset) {
    return offset >= IDENTIFICATION_FIRST && offset <= IDENTIFICATION_LAST && offset % 4 == 0;
}

// The register at an identification offset.
constexpr uint32_t identificationRegister(const IdentificationValues& values, uint64_t offset) {
    return identificationBytes(values)[(offset - IDENTIFICATION_FIRST) / 4];
}

// The fields of one identification register, for the register rows of the
// blocks whose debug view lists them.
inline constexpr loom::RegisterField kIdentificationByteFields[] = {
    {31, 8, "", loom::FieldAccess::ReadsZero, ""},
    {7, 0, "ID", loom::FieldAccess::ReadOnly, "one byte of the block's identification"},
};

// The row of the identification register at `offset` (reading `values`).
constexpr loom::RegisterRow identificationRow(const IdentificationValues& values, uint32_t offset,
                                              const char* name, const char* title, bool inDebugView = true) {
    const uint32_t byte = identificationRegister(values, offset);
    return {offset,
            name,
            title,
            loom::fieldsOf(kIdentificationByteFields),
            byte,
            byte,
            loom::ResetNote::Plain,
            nullptr,
            4,
            -1,
            inDebugView};
}

}  // namespace loom::periph
