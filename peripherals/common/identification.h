// The peripheral identification block: twelve read-only byte registers at
// 0xFD0 to 0xFFC, one byte in bits 7:0 of each word.
#pragma once

#include <array>
#include <cstdint>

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
std::array<uint8_t, 12> identificationBytes(const IdentificationValues& values);

// True for the twelve word offsets of the block.
constexpr bool isIdentificationOffset(uint64_t offset) {
    return offset >= IDENTIFICATION_FIRST && offset <= IDENTIFICATION_LAST && offset % 4 == 0;
}

// The register at an identification offset.
inline uint32_t identificationRegister(const IdentificationValues& values, uint64_t offset) {
    return identificationBytes(values)[(offset - IDENTIFICATION_FIRST) / 4];
}

}  // namespace loom::periph
