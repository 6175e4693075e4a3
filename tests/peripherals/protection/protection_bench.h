// What the protection components' scenarios share: the attribution unit
// with a fixed layout of regions and gaps, a recorder of reported messages
// and the bus-map changes of the security benches.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bus/bridge/idau_factory.h"
#include "framework/protocol/signal_protocols.h"
#include "tests/peripherals/rig/component_under_test.h"
#include "tests/peripherals/rig/input_driver.h"
#include "tests/peripherals/rig/memory_slave.h"
#include "tests/peripherals/rig/scripted_master.h"
#include "tests/peripherals/rig/value_probe.h"
#include "tests/peripherals/security/mpc_bench.h"
#include "tests/support/fake_scheduler.h"

namespace protection_test {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;
using periph_rig::DEBUG;
using periph_rig::NON_SECURE;
using periph_rig::PRIVILEGED;
using qfx::Tx_Result;
using security_test::BusMapChanges;

constexpr uint64_t kRamBytes = 0x8000;
constexpr uint8_t kRamFill = 0x5A;

// One region of the attribution unit's parameters.
struct IdauRegionRow {
    uint64_t base;
    uint64_t limit;
    bool nonSecure;
    bool nsc;
    bool exempt;
};

// Secure, non-secure-callable, non-secure and exempt secure pages, a gap at
// 0x5000, a page whose regions change at 0x67E0, and the rest a gap.
inline const std::vector<IdauRegionRow> kLayout = {
    {0x0000, 0x1FFF, false, false, false},  // 0x12
    {0x2000, 0x2FFF, false, true, false},   // 0x16
    {0x3000, 0x3FFF, true, false, false},   // 0x10
    {0x4000, 0x4FFF, false, false, true},   // 0x1A
    {0x6000, 0x67DF, true, false, false},   // 0x10
    {0x67E0, 0x7FFF, false, false, false},  // 0x12
};

inline std::unique_ptr<qfx::IDAU<256>> makeIdau(const std::vector<IdauRegionRow>& layout = kLayout) {
    loom::Params params{{"NUM_IDAU_REGION", std::to_string(layout.size())}};
    for (size_t j = 0; j < layout.size(); ++j) {
        const std::string prefix = "IDAU_REGION" + std::to_string(j);
        params[prefix + ".BADDR"] = std::to_string(layout[j].base);
        params[prefix + ".LADDR"] = std::to_string(layout[j].limit);
        params[prefix + ".ENABLE"] = layout[j].nonSecure ? "1" : "0";
        params[prefix + ".NSC"] = layout[j].nsc ? "1" : "0";
        params[prefix + ".EXEMPT"] = layout[j].exempt ? "1" : "0";
    }
    return std::make_unique<qfx::IDAU<256>>("top:idau", nullptr, qfx::buildIDAUParameterList(), params);
}

// The messages a component reports, as "<severity> <text>".
struct ReportedMessages {
    void message(const std::string& text, int severity) {
        lines.push_back(std::to_string(severity) + " " + text);
    }
    std::vector<std::string> lines;
};

// What a memory saw: (address, beat bytes, user flags) per beat.
struct SeenBeat {
    uint64_t address;
    uint32_t size;
    uint32_t userFlags;
    bool operator==(const SeenBeat& o) const {
        return address == o.address && size == o.size && userFlags == o.userFlags;
    }
};

inline std::vector<SeenBeat> seenBeats(const periph_rig::MemorySlave& memory) {
    std::vector<SeenBeat> beats;
    for (const periph_rig::SlaveAccess& a : memory.accesses)
        beats.push_back({a.address, a.size, a.userFlags});
    return beats;
}

inline std::ostream& operator<<(std::ostream& os, const SeenBeat& b) {
    return os << "{0x" << std::hex << b.address << ", " << std::dec << b.size << ", 0x" << std::hex
              << b.userFlags << std::dec << "}";
}

}  // namespace protection_test
