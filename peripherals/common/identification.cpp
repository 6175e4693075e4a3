/*
 * Packs a block's part number, revision, designer and 4 KB count into the twelve identification
 * bytes, in register order from PIDR4 to CIDR3.
 */
#include "peripherals/common/identification.h"

namespace loom::periph {

namespace {

constexpr uint32_t JEP106_CONTINUATION = 0x5;
constexpr uint32_t JEP106_IDENTITY = 0x27;
constexpr uint32_t JEDEC_USED = 0x8;  // PIDR2 bit 3
constexpr uint32_t DESIGNER_BYTE = 0x5C;
constexpr std::array<uint8_t, 4> COMPONENT_ID = {0x0D, 0xF0, 0x05, 0xB1};

// Cuts a value down to its low byte, so a field wider than its place loses the upper bits.
uint8_t byteOf(uint32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

std::array<uint8_t, 12> identificationBytes(const IdentificationValues& values) {
    const bool jep106 = values.layout == DesignerLayout::Jep106;
    const uint32_t continuation = jep106 ? JEP106_CONTINUATION : 0;
    // Designer bits 3:0 go to PIDR1 bits 7:4, the rest to PIDR2 bits 3:0.
    const uint32_t designer = jep106 ? JEP106_IDENTITY : DESIGNER_BYTE;
    // With identity 0x27 the upper part is 2, and the JEDEC bit makes it 0xA, while the low digit
    // 7 goes to PIDR1. The older byte 0x5C gives 5 here and sets no JEDEC bit.
    const uint32_t pidr2Designer = jep106 ? (((designer >> 4) & 0x7) | JEDEC_USED) : ((designer >> 4) & 0xF);
    const uint32_t part = values.partNumber;
    return {
        byteOf(continuation | (uint32_t{values.count4k} & 0xF) << 4),
        0,
        0,
        0,
        byteOf(part),
        byteOf(((part >> 8) & 0xF) | (designer & 0xF) << 4),
        byteOf(pidr2Designer | (uint32_t{values.revision} & 0xF) << 4),
        values.pidr3,
        COMPONENT_ID[0],
        COMPONENT_ID[1],
        COMPONENT_ID[2],
        COMPONENT_ID[3],
    };
}

}  // namespace loom::periph
