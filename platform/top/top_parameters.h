// The top's name, its static properties (answered by "getProperty" and
// "GetProperty") and its two own parameters: the records its factory
// publishes, the rows the composite scheme stores them by and the order of
// the debug accessors.
#pragma once

#include <cstddef>
#include <iterator>

#include "framework/generated/parameter_row.h"
#include "platform/hlx200/hlx200_parameters.h"
#include "platform/types/composite_parameters.h"
#include "framework/composite/composite_properties.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace top {

inline constexpr const char* kTypeName = "ZRK_TQB2_Tessel_Z44_UVO";
inline constexpr const char* kTypeVersion = "1.0";

inline constexpr auto kProperties = loom::compositeProperties({kTypeName, "", "", "", kTypeVersion});

// The records the top shares with the board and the HLX-200 are the HLX-200's.
inline constexpr loom::ParameterRow kFactoryParameters[] = {hlx200::kNscCfg0, hlx200::kNscCfg1};
inline constexpr size_t kParameterCount = std::size(kFactoryParameters);

// Rows of kFactoryParameters.
inline constexpr size_t kNscCfg0Row = 0;
inline constexpr size_t kNscCfg1Row = 1;

inline constexpr auto kParameters = storedRows<kFactoryParameters>();
inline constexpr auto kAccessorOrder = accessorOrder<kFactoryParameters>();

static_assert(kFactoryParameters[kNscCfg0Row].id == 0x10000000);
static_assert(kFactoryParameters[kNscCfg1Row].id == 0x10000001);

}  // namespace top
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
