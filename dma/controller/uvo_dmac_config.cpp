/*
 * Turns an instance's parameter map into the typed configuration record and prints the map as
 * text. The parameter table is expanded into one read per entry. Feature flags and limited counts
 * are then derived from the values read, so the derivation has to stay after the expansion. The
 * printout works from the raw map and shows none of these adjustments.
 */
#include "dma/controller/uvo_dmac_config.h"

#include <algorithm>
#include <ostream>

#include "framework/property/property_ref.h"

namespace {

constexpr const char* kDumpRule = "-----------------------------------\n";

// The when-absent value is stored first, and the property read then replaces it if the map has an
// entry.
void readParameter(const loom::Params& params, const std::string& name, uint32_t whenAbsent, bool& out) {
    out = whenAbsent != 0;
    loom::getPropertyBool(loom::PropertyRef(params, name), out);
}

void readParameter(const loom::Params& params, const std::string& name, uint32_t whenAbsent, uint32_t& out) {
    out = whenAbsent;
    loom::getPropertyUInt64(loom::PropertyRef(params, name), out);
}

}  // namespace

uint32_t dataWidthCode(uint32_t dataWidth) {
    uint32_t code = 0;
    // For a width of 64 the loop sees 4, 2 and 1 and returns 3; for 128 it returns 4. Widths below
    // 16 give 0.
    for (uint32_t rest = dataWidth / 16; rest != 0; rest >>= 1) ++code;
    return code;
}

std::string fifoDepthParameterName(unsigned channel) {
    return "CH_" + std::to_string(channel) + "_FIFO_DEPTH";
}

UvoDmacParameters readUvoDmacParameters(const loom::Params& params) {
    UvoDmacParameters p;
#define DMAC_PARAMETER(name, type, minimum, maximum, listedDefault, whenAbsent, target, description) \
    readParameter(params, #name, whenAbsent, target);
// Reads a depth for every possible channel, whatever NUM_CHANNELS says.
#define DMAC_FIFO_DEPTH_PARAMETERS(minimum, maximum, listedDefault, whenAbsent, description) \
    for (unsigned n = 0; n < UvoDmacConfig::kMaxChannels; ++n)                               \
        readParameter(params, fifoDepthParameterName(n), whenAbsent, p.config.FIFO_DEPTH[n]);
#include "dma/controller/uvo_dmac_parameters.def"
#undef DMAC_FIFO_DEPTH_PARAMETERS
#undef DMAC_PARAMETER
    loom::getProperty(loom::PropertyRef(params, "AXI5_M1_ADDRESS_RANGES"), p.config.AXI5_M1_ADDRESS_RANGES);

    UvoDmacConfig& config = p.config;
    config.HAS_WRAP = config.CH_EXT_FEAT_EN;
    config.HAS_2D = config.CH_EXT_FEAT_EN;
    config.HAS_TMPLT = config.CH_EXT_FEAT_EN;
    // A given 0 becomes 1 channel. A given trigger count of 40 becomes 32, while 0 triggers stays
    // allowed.
    config.NUM_CHANNELS = std::clamp(p.given.NUM_CHANNELS, 1u, UvoDmacConfig::kMaxChannels);
    config.NUM_TRIGGER_IN = std::min(p.given.NUM_TRIGGER_IN, UvoDmacConfig::kMaxTriggers);
    config.NUM_TRIGGER_OUT = std::min(p.given.NUM_TRIGGER_OUT, UvoDmacConfig::kMaxTriggers);
    return p;
}

void printUvoDmacConfiguration(std::ostream& out, const std::string& instanceName,
                               const loom::Params& params) {
    out << "INFO" << '\n' << kDumpRule << instanceName << " Configuration" << '\n' << kDumpRule;
    for (const auto& [name, value] : params) out << name << ": " << value << '\n';
    out << kDumpRule;
}
