/*
 * Turns the subsystem's own parameter table and a list of child rows into the one type row its
 * factory is built from.
 */
#include "platform/hlx200/hlx200_factory.h"

#include "platform/hlx200/hlx200_parameters.h"
#include "platform/hlx200/hlx200_properties.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

constexpr loom::GeneratedTypeInfo kHLX200Type = {kHLX200TypeName, "System", "HLX-200 subsystem"};

}  // namespace

// The row points into `children` without copying it, so the vector must outlive the row and stay
// unchanged.
loom::GeneratedTypeRow hlx200TypeRow(const std::vector<loom::GeneratedChildRow>& children) {
    return {&kHLX200Type,
            hlx200::kFactoryParameters,
            static_cast<uint32_t>(hlx200::kParameterCount),
            children.data(),
            static_cast<uint32_t>(children.size()),
            nullptr};
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
