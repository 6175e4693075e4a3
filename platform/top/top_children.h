// The top's eight children in child order (the order of creation, of every
// fan-out, of the control ports and of publication): instance, component
// type, filter and the values the top passes for the keys its filter hides.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>

#include "platform/types/typed_child.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace top {

inline constexpr size_t kChildCount = 8;

// Indices of kChildren.
inline constexpr size_t kBoardChild = 3;

extern const TypedChildRow kChildren[kChildCount];

// The order in which the top makes its children's factories, and releases
// them once every child exists.
inline constexpr const char* kFactoryOrder[] = {
    "ClockDivider", "MasterClock", "Processor", "BusDecoder", "IDAU", "ZRK_TQB2_UVO",
};
static_assert(std::size(kFactoryOrder) == 6);

// The constant the top writes for the hidden key `path` ("<instance>.<key>"
// of one of its children), or null: for keys the top does not hide and for
// those that follow one of the top's own parameters.
const char* fixedChildValue(const std::string& path);

}  // namespace top
}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
