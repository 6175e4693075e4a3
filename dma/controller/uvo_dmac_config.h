// The DMA controller's configuration record, read from the instance's
// parameter map, and the configuration dump.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "debug/core/params.h"
#include "dma/regs/register_map.h"

// The parameter values (all zero until read) and the fixed feature flags, in
// record order.
struct UvoDmacConfig {
    static constexpr unsigned kMaxChannels = ns_uvo_dmac::kChannelCount;
    static constexpr unsigned kMaxTriggers = 32;

    bool DUMP_CONFIG{};
    uint32_t ADDR_WIDTH{};
    uint32_t DATA_WIDTH{};
    uint32_t CHID_WIDTH{};
    uint32_t GPO_WIDTH{};
    bool CH_GPO_EN{};
    uint32_t CH_GPO_MASK{};
    bool CH_STREAM_EN{};
    uint32_t CH_STREAM_MASK{};
    std::array<uint32_t, kMaxChannels> FIFO_DEPTH{};
    bool CH_EXT_FEAT_EN{};
    // The three counts are held within 1..16 and 0..32, whatever was given,
    // so that nothing sized by them reads past its table.
    uint32_t NUM_CHANNELS{};
    uint32_t NUM_TRIGGER_IN{};
    uint32_t NUM_TRIGGER_OUT{};
    bool AXI5_M1_PRESENT{};
    bool SECEXT_PRESENT{};
    std::string AXI5_M1_ADDRESS_RANGES;
    bool HAS_VCH = false;
    bool HAS_TRIG = true;
    bool HAS_TRIGSEL = true;
    bool HAS_XSIZEHI = true;
    // These three follow CH_EXT_FEAT_EN.
    bool HAS_WRAP{};
    bool HAS_2D{};
    bool HAS_TMPLT{};
    bool HAS_STREAMSEL = false;
    bool HAS_STREAM = true;
    uint8_t STREAMCFG_WIDTH = 0;
    bool HAS_WRKREG = true;
    bool HAS_AUTO = true;
    bool HAS_CMDLINK = true;
    bool HAS_GPOSEL = false;
    bool HAS_RET = true;
    bool HAS_CHCTRL_MASK = false;
};

// The three counts as the parameter map gave them, before they were held
// within their ranges; initialisation validates these.
struct UvoDmacGivenCounts {
    uint32_t NUM_CHANNELS{};
    uint32_t NUM_TRIGGER_IN{};
    uint32_t NUM_TRIGGER_OUT{};
};

// Everything the controller reads from its parameter map.
struct UvoDmacParameters {
    bool disabled = false;
    UvoDmacConfig config;
    UvoDmacGivenCounts given;
};

// DATA_WIDTH as build configuration: how often DATA_WIDTH / 16 halves before
// it reaches 0 (log2 of the width in bytes for 32, 64 and 128).
uint32_t dataWidthCode(uint32_t dataWidth);

// The low `width` bits set; all 32 for a width of 32 or more.
constexpr uint32_t lowBitsMask(uint32_t width) {
    return width >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << width) - 1;
}

// "CH_" + the channel in decimal + "_FIFO_DEPTH".
std::string fifoDepthParameterName(unsigned channel);

// Reads the listed parameters in table order, each absent one taking its
// when-absent value, then AXI5_M1_ADDRESS_RANGES. Integers read unsigned
// ("true" is 1), Booleans false for "false", "0" and the empty text.
UvoDmacParameters readUvoDmacParameters(const loom::Params& params);

// The dump of the map as given: a header naming the instance, one
// "name: value" line per entry in ascending name order, a closing line.
void printUvoDmacConfiguration(std::ostream& out, const std::string& instanceName,
                               const loom::Params& params);
