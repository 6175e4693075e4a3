// The HLX-200's fifteen own parameters: the records its factory publishes,
// the rows the composite scheme stores them by (booleans in one bit, the
// integers as unsigned 32-bit values) and the order of the debug
// accessors, which is the list's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "framework/generated/parameter_row.h"
#include "platform/types/composite_parameters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace hlx200 {

using loom::boolParameter;
using loom::intParameter;

// The expansion masks, also forwarded unchanged to the secure control block.
inline constexpr loom::ParameterRow kApbPpcExpDis[] = {
    intParameter("APBPPCEXP_DIS0", 0, 0xFFFF, 0, "0x0000", false,
                 "Disables support for individual bits on the APBNSPPCEXP0 and APBPPPCEXP0 buses"),
    intParameter("APBPPCEXP_DIS1", 0, 0xFFFF, 0, "0x0000", false,
                 "Disables support for individual bits on the APBNSPPCEXP1 and APBPPPCEXP1 buses"),
    intParameter("APBPPCEXP_DIS2", 0, 0xFFFF, 0, "0x0000", false,
                 "Disables support for individual bits on the APBNSPPCEXP2 and APBPPPCEXP2 buses"),
    intParameter("APBPPCEXP_DIS3", 0, 0xFFFF, 0, "0x0000", false,
                 "Disables support for individual bits on the APBNSPPCEXP3 and APBPPPCEXP3 buses"),
};
inline constexpr loom::ParameterRow kAhbPpcExpDis[] = {
    intParameter("AHBPPCEXP_DIS0", 0, 0xFFFF, 0, "0x0000", false,
                 "Disables support for individual bits on the AHBNSPPCEXP0 and AHBPPPCEXP0 buses"),
    intParameter("AHBPPCEXP_DIS1", 0, 0xFFFF, 0, "0x0000", false,
                 "Disables support for individual bits on the AHBNSPPCEXP1 and AHBPPPCEXP1 buses"),
    intParameter("AHBPPCEXP_DIS2", 0, 0xFFFF, 0, "0x0000", false,
                 "Disables support for individual bits on the AHBNSPPCEXP2 and AHBPPPCEXP2 buses"),
    intParameter("AHBPPCEXP_DIS3", 0, 0xFFFF, 0, "0x0000", false,
                 "Disables support for individual bits on the AHBNSPPCEXP3 and AHBPPPCEXP3 buses"),
};
inline constexpr loom::ParameterRow kNscCfg0 =
    boolParameter("NSC_CFG_0", false, false, "Whether 0x10000000..0x1FFFFFFF is non-secure-callable");
inline constexpr loom::ParameterRow kNscCfg1 =
    boolParameter("NSC_CFG_1", false, false, "Whether 0x30000000..0x3FFFFFFF is non-secure-callable");
inline constexpr loom::ParameterRow kHasCrypto =
    boolParameter("has_crypto", false, false, "Sigilbox Included. 0:No, 1: Yes");

// In the factory's order, which is also the order of the debug accessors.
inline constexpr loom::ParameterRow kFactoryParameters[] = {
    boolParameter("tarnss_systemcontrol.cpu0wait", false, false, "Whether to hold cpu0 in reset at boot"),
    boolParameter("tarnss_systemcontrol.cpu1wait", false, false, "Whether to hold cpu1 in reset at boot"),
    kNscCfg0,
    kNscCfg1,
    boolParameter("DISABLE_GATING", true, false, "Disable Memory gating logic"),
    kHasCrypto,
    intParameter("platform_type", 0, 4, 0, "0", false, "0:TQB2 ; 1:Tarn Kit ; 2:HLX-200 ; 3:TAVI; 4:gorsel"),
    kApbPpcExpDis[0],
    kApbPpcExpDis[1],
    kApbPpcExpDis[2],
    kApbPpcExpDis[3],
    kAhbPpcExpDis[0],
    kAhbPpcExpDis[1],
    kAhbPpcExpDis[2],
    kAhbPpcExpDis[3],
};
inline constexpr size_t kParameterCount = std::size(kFactoryParameters);

// Rows of kFactoryParameters that the composite reads.
enum ParameterIndex : size_t {
    kCpu0WaitRow = 0,
    kCpu1WaitRow = 1,
    kDisableGatingRow = 4,
    kPlatformTypeRow = 6,
};

inline constexpr auto kParameters = storedRows<kFactoryParameters>();
inline constexpr auto kAccessorOrder = accessorOrder<kFactoryParameters>();

static_assert(kFactoryParameters[kCpu0WaitRow].id == 0x1000005A);
static_assert(kFactoryParameters[kDisableGatingRow].id == 0x10000007);
static_assert(kFactoryParameters[kPlatformTypeRow].id == 0x1000005C);

}  // namespace hlx200
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
