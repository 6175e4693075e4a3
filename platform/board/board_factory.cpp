/*
 * Describes the board to the shared factory code: its type information, its own parameters and its
 * children's rows.
 */
#include "platform/board/board_factory.h"

#include "platform/board/board_parameters.h"
#include "platform/board/board_properties.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace board {
namespace {

constexpr loom::GeneratedTypeInfo kBoardType = {kBoardTypeName, "System", "TQB2 DUT with UVO DMAC"};

}  // namespace
}  // namespace board

loom::GeneratedTypeRow boardTypeRow(const std::vector<loom::GeneratedChildRow>& children) {
    // The row points into the vector's storage, so children must outlive it and stay unchanged.
    return {&board::kBoardType,
            board::kFactoryParameters,
            static_cast<uint32_t>(board::kParameterCount),
            children.data(),
            static_cast<uint32_t>(children.size()),
            nullptr};
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
