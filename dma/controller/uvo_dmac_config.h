// The DMA controller's configuration record, read from the instance's
// parameter map, and the configuration dump.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "debug/core/params.h"

// The parameter values and the fixed feature flags, in record order.
struct UvoDmacConfig {
    static constexpr unsigned kMaxChannels = 16;
    static constexpr unsigned kMaxTriggers = 32;

    bool DUMP_CONFIG = false;
    uint32_t ADDR_WIDTH = 32;
    uint32_t DATA_WIDTH = 32;
    uint32_t CHID_WIDTH = 0;
    uint32_t GPO_WIDTH = 1;
    bool CH_GPO_EN = false;
    uint32_t CH_GPO_MASK = 0;
    bool CH_STREAM_EN = false;
    uint32_t CH_STREAM_MASK = 0;
    std::array<uint32_t, kMaxChannels> FIFO_DEPTH{};
    bool CH_EXT_FEAT_EN = true;
    // The three counts are held within 1..16 and 0..32, whatever was given,
    // so that nothing sized by them reads past its table.
    uint32_t NUM_CHANNELS = 2;
    uint32_t NUM_TRIGGER_IN = 2;
    uint32_t NUM_TRIGGER_OUT = 2;
    bool AXI5_M1_PRESENT = false;
    bool SECEXT_PRESENT = true;
    std::string AXI5_M1_ADDRESS_RANGES;
    bool HAS_VCH = false;
    bool HAS_TRIG = true;
    bool HAS_TRIGSEL = true;
    bool HAS_XSIZEHI = true;
    bool HAS_WRAP = true;
    bool HAS_2D = true;
    bool HAS_TMPLT = true;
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
    uint32_t NUM_CHANNELS = 2;
    uint32_t NUM_TRIGGER_IN = 2;
    uint32_t NUM_TRIGGER_OUT = 2;
};

// Everything the controller reads from its parameter map.
struct UvoDmacParameters {
    bool disabled = false;
    UvoDmacConfig config;
    UvoDmacGivenCounts given;
};

// Reads the listed parameters in table order, each absent one taking its
// when-absent value, then AXI5_M1_ADDRESS_RANGES. Integers read unsigned
// ("true" is 1), Booleans false for "false", "0" and the empty text.
UvoDmacParameters readUvoDmacParameters(const loom::Params& params);

// The dump of the map as given: a header naming the instance, one
// "name: value" line per entry in ascending name order, a closing line.
void printUvoDmacConfiguration(std::ostream& out, const std::string& instanceName,
                               const loom::Params& params);
