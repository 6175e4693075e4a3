#include "dma/controller/uvo_dmac_transfer_attributes.h"

namespace ns_uvo_dmac {

namespace {

// One row of the memory attribute encoding of a nibble: whether it clears
// the encoded nibble and the nibble's flag bit, and what it sets there.
struct NibbleEncoding {
    bool clearsNibble;
    bool clearsFlag;
    std::uint32_t nibbleRead;
    std::uint32_t nibbleWrite;
    bool setsFlag;
};

// By nibble value, for normal memory (MEMATTRHI not 0). The low nibble is
// encoded in bits 0-3 with flag bit 15, the high one in bits 4-7 with bit 16.
constexpr NibbleEncoding kNormalEncodings[16] = {
    {false, false, 0x0, 0x0, false},  // 0
    {true, true, 0xA, 0xA, true},     // 1
    {true, true, 0x6, 0x6, true},     // 2
    {true, true, 0xE, 0xE, true},     // 3
    {true, false, 0x3, 0x3, false},   // 4
    {true, true, 0xB, 0xB, true},     // 5
    {true, true, 0x7, 0x7, true},     // 6
    {false, false, 0xF, 0xF, true},   // 7
    {true, true, 0xB, 0x7, false},    // 8
    {true, true, 0xA, 0xA, false},    // 9
    {true, true, 0x6, 0x6, false},    // 10
    {true, true, 0xE, 0xE, false},    // 11
    {true, true, 0xA, 0x6, false},    // 12
    {true, true, 0xB, 0xB, false},    // 13
    {true, true, 0x7, 0x7, false},    // 14
    {true, true, 0xF, 0xF, false},    // 15
};

// Device memory (MEMATTRHI 0): MEMATTRLO 0, 4, 8 and 12 clear bits 0-3 and
// 13-14 and set these bits; other values leave the word alone.
constexpr std::uint32_t kDeviceEncodings[4] = {0x0000, 0x0003, 0x2003, 0x6003};
constexpr std::uint32_t kDeviceClearedBits = 0x600F;

constexpr std::uint32_t kAccessBits = 0xF00;
constexpr std::uint32_t kShareInner = 0x200;
constexpr std::uint32_t kShareOuter = 0x100;
constexpr std::uint32_t kShareBits = 0x300;
constexpr std::uint32_t kPrivileged = 0x400;
constexpr std::uint32_t kNonSecure = 0x800;

std::uint32_t encodeNibble(std::uint32_t word, std::uint32_t nibble, unsigned shift, unsigned flagBit,
                           bool read) {
    const NibbleEncoding& row = kNormalEncodings[nibble & 0xF];
    if (row.clearsNibble) word &= ~(0xFu << shift);
    if (row.clearsFlag) word &= ~(1u << flagBit);
    word |= (read ? row.nibbleRead : row.nibbleWrite) << shift;
    if (row.setsFlag) word |= 1u << flagBit;
    return word;
}

std::uint32_t shareBits(std::uint32_t shareAttr) {
    if (shareAttr == 2) return kShareInner;
    if (shareAttr == 3) return kShareOuter;
    return 0;
}

}  // namespace

std::uint32_t nextAttributeWord(std::uint32_t previous, const AttributeWordInput& input) {
    const std::uint32_t lo = input.memAttrLo & 0xF;
    const std::uint32_t hi = input.memAttrHi & 0xF;
    std::uint32_t word = (previous & ~kAccessBits) | shareBits(input.shareAttr) |
                         (input.nonSecure ? kNonSecure : 0) | (input.privileged ? kPrivileged : 0);
    if (hi != 0) {
        word = encodeNibble(word, lo, 0, 15, input.read);
    } else if (lo % 4 == 0) {
        word = (word & ~kDeviceClearedBits) | kDeviceEncodings[lo / 4];
    }
    word = encodeNibble(word, hi, 4, 16, input.read);
    if (lo == 4 && hi == 4) word = (word & ~kShareBits) | kShareInner;
    return word;
}

}  // namespace ns_uvo_dmac
