// The board's 21 own parameters: the records its factory publishes, the rows
// the composite scheme stores them by (`platform_type` the one signed
// integer) and the order of the debug accessors, which is the list's own.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "framework/generated/parameter_row.h"
#include "platform/hlx200/hlx200_parameters.h"
#include "platform/types/composite_parameters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace board {

using loom::boolParameter;
using loom::intParameter;
using loom::stringParameter;

// In the factory's order, which is also the order of the debug accessors;
// the records the board shares with the HLX-200 are the HLX-200's.
inline constexpr loom::ParameterRow kFactoryParameters[] = {
    stringParameter("cpu_name", "", false, "CPU name to be displayed in the ZADO window title"),
    intParameter("SCC_ID.AN", 0, 4095, 0, "0x0", false,
                 "SCC_ID[15:4], Primary part number i.e. Application Note number"),
    intParameter("SCC_ID.Variant", 0, 15, 0, "0x0", false, "SCC_ID[23:20], X in the FGPA version 'rXpY'"),
    intParameter("SCC_ID.Revision", 0, 15, 1, "0x1", false, "SCC_ID[3:0], Y in the FGPA version 'rXpY'"),
    boolParameter("tarnss_systemcontrol.cpu0wait", false, false, "Whether to hold cpu0 in reset at boot"),
    boolParameter("tarnss_systemcontrol.cpu1wait", true, false, "Whether to hold cpu1 in reset at boot"),
    intParameter("platform_type", 0, 3, 0, "0", false,
                 "0:Original TQB2 ; 1:Tarn Kit (cut-down HLX-200) ; 2:Full HLX-200; 3:TAVI"),
    intParameter("extra_psram_size", 0, 0x5F000000, 0x02000000, "0x02000000", false,
                 "Size of extra PSRAM RAM for TARN,HLX-200 and  TAVI"),
    boolParameter("DISABLE_GATING", true, false, "Disable Memory gating logic"),
    hlx200::kNscCfg0,
    hlx200::kNscCfg1,
    hlx200::kApbPpcExpDis[0],
    hlx200::kApbPpcExpDis[1],
    hlx200::kApbPpcExpDis[2],
    hlx200::kApbPpcExpDis[3],
    hlx200::kAhbPpcExpDis[0],
    hlx200::kAhbPpcExpDis[1],
    hlx200::kAhbPpcExpDis[2],
    hlx200::kAhbPpcExpDis[3],
    boolParameter("GPIO_test_enable", false, false, "Enable GPIO connection test"),
    stringParameter("v_path", "", false,
                    "Specify path to python folder with scripts for both of VSI and VIO"),
};
inline constexpr size_t kParameterCount = std::size(kFactoryParameters);

// The row of kFactoryParameters named `name`; an unknown name does not
// compile where the row is needed as a constant.
constexpr size_t parameterRow(std::string_view name) {
    for (size_t row = 0; row < kParameterCount; ++row) {
        if (name == kFactoryParameters[row].name) return row;
    }
    throw "not a parameter of the board";
}

// Rows of kFactoryParameters that the board reads itself.
inline constexpr size_t kPlatformTypeRow = parameterRow("platform_type");
inline constexpr size_t kExtraPsramSizeRow = parameterRow("extra_psram_size");

inline constexpr auto kParameters = storedRows<kFactoryParameters>("platform_type");
inline constexpr auto kAccessorOrder = accessorOrder<kFactoryParameters>();

static_assert(kParameterCount == 21);
static_assert(kFactoryParameters[0].id == 0x10000009);
static_assert(kFactoryParameters[kPlatformTypeRow].id == 0x1000005C);
static_assert(kFactoryParameters[kExtraPsramSizeRow].id == 0x1000005D);
static_assert(kFactoryParameters[kParameterCount - 1].id == 0x10000067);

}  // namespace board
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
