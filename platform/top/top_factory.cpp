/*
 * Packs the top's type information, its own parameters and the given child rows into one factory
 * row.
 */
#include "platform/top/top_factory.h"

#include "platform/top/top_parameters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace top {
namespace {

constexpr loom::GeneratedTypeInfo kTopType = {kTypeName, "", "", kTypeVersion};

}  // namespace
}  // namespace top

loom::GeneratedTypeRow topTypeRow(const std::vector<loom::GeneratedChildRow>& children) {
    // The row keeps a pointer into `children`, so the vector must outlive it unchanged.
    return {&top::kTopType,
            top::kFactoryParameters,
            static_cast<uint32_t>(top::kParameterCount),
            children.data(),
            static_cast<uint32_t>(children.size()),
            nullptr};
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
