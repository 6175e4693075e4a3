/*
 * Folds configuration values into register words one bit field at a time. Each public function
 * takes the current word, replaces its fields through withBuildField and returns the result, so
 * bits outside those fields come back unchanged. Nothing is stored here; the caller writes the
 * word back.
 */
#include "dma/controller/uvo_dmac_build_config.h"

namespace ns_uvo_dmac {
namespace {

// `word` with bits lsb..lsb+width-1 replaced by `value` (cut to the width).
std::uint32_t withBuildField(std::uint32_t word, unsigned lsb, unsigned width, std::uint32_t value) {
    // With lsb 4 and width 6 the mask is 0x3F0: a value of 8 lands as 0x80, and 64 is cut to 0.
    const std::uint32_t mask = lowBitsMask(width) << lsb;
    return (word & ~mask) | ((value << lsb) & mask);
}

}  // namespace

std::uint32_t withDmaBuildConfig0(std::uint32_t word, const UvoDmacConfig& c) {
    word = withBuildField(word, 4, 6, c.NUM_CHANNELS);
    // Stored minus one so that a width of 64 fits the six bits, as 63.
    word = withBuildField(word, 10, 6, c.ADDR_WIDTH - 1);
    word = withBuildField(word, 16, 3, dataWidthCode(c.DATA_WIDTH));
    return withBuildField(word, 20, 5, c.CHID_WIDTH);
}

std::uint32_t withDmaBuildConfig1(std::uint32_t word, const UvoDmacConfig& c) {
    word = withBuildField(word, 0, 9, c.NUM_TRIGGER_IN);
    word = withBuildField(word, 9, 7, c.NUM_TRIGGER_OUT);
    word = withBuildField(word, 16, 1, c.HAS_TRIGSEL);
    return withBuildField(word, 24, 1, c.HAS_STREAMSEL);
}

std::uint32_t withDmaBuildConfig2(std::uint32_t word, const UvoDmacConfig& c) {
    word = withBuildField(word, 7, 1, c.HAS_GPOSEL);
    word = withBuildField(word, 8, 1, c.SECEXT_PRESENT);
    word = withBuildField(word, 9, 1, c.HAS_RET);
    word = withBuildField(word, 10, 1, c.HAS_VCH);
    return withBuildField(word, 11, 1, c.HAS_CHCTRL_MASK);
}

std::uint32_t withChannelBuildConfig0(std::uint32_t word, const UvoDmacConfig& c) {
    word = withBuildField(word, 16, 6, c.ADDR_WIDTH - 1);
    return withBuildField(word, 22, 3, dataWidthCode(c.DATA_WIDTH));
}

std::uint32_t withChannelBuildConfig1(std::uint32_t word, const UvoDmacConfig& c) {
    // Flags take one bit each, STREAMCFG_WIDTH bits 13 to 17 and GPO_WIDTH bits 19 to 25. The
    // stream width is masked before its shift because a value of 32 would otherwise set bit 18,
    // the HAS_GPOSEL flag.
    const std::uint32_t features =
        std::uint32_t{c.HAS_XSIZEHI} << 0 | std::uint32_t{c.HAS_WRAP} << 1 | std::uint32_t{c.HAS_2D} << 2 |
        std::uint32_t{c.HAS_TMPLT} << 3 | std::uint32_t{c.HAS_TRIG} << 4 |
        std::uint32_t{c.NUM_TRIGGER_IN != 0} << 5 | std::uint32_t{c.NUM_TRIGGER_OUT != 0} << 6 |
        std::uint32_t{c.HAS_TRIGSEL} << 7 | std::uint32_t{c.HAS_CMDLINK} << 8 |
        std::uint32_t{c.HAS_AUTO} << 9 | std::uint32_t{c.HAS_WRKREG} << 10 |
        std::uint32_t{c.HAS_STREAM} << 11 | std::uint32_t{c.HAS_STREAMSEL} << 12 |
        (std::uint32_t{c.STREAMCFG_WIDTH} & 0x1F) << 13 | std::uint32_t{c.HAS_GPOSEL} << 18 |
        (c.GPO_WIDTH & 0x7F) << 19;
    // An absent feature contributes a 0 that clears any old 1 in the word; bits 26 to 31 stay as
    // they were.
    return withBuildField(word, 0, 26, features);
}

}  // namespace ns_uvo_dmac
