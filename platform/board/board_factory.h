// The board's factory: a row of the shared generated factory whose entries
// are its own (21 parameters) and those of its children whose type in
// `Types` has a factory, in child order, the filtered ones through their
// filters (bus decoders list none). Instantiate builds a
// Component__ZRK_TQB2_UVO over `Types`.
#pragma once

#include <string>
#include <vector>

#include "framework/generated/component_factory_base.h"
#include "platform/board/board.h"
#include "platform/board/board_children.h"
#include "platform/types/typed_child.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The board's type row with `children`; the factory below makes the
// component itself, so the row names no constructor.
loom::GeneratedTypeRow boardTypeRow(const std::vector<loom::GeneratedChildRow>& children);

template <const ComponentTypeTable& Types>
class ZRK_TQB2_UVO_ComponentFactoryClass final : public ComponentFactoryBase {
public:
    ZRK_TQB2_UVO_ComponentFactoryClass() : ComponentFactoryBase(typeRow()) {}

    // The memory is freed again when the constructor throws.
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override {
        return new Component__ZRK_TQB2_UVO(name.c_str(), engine, params, Types);
    }

private:
    // One row per type table, for the life of the process.
    static const loom::GeneratedTypeRow& typeRow() {
        static const std::vector<loom::GeneratedChildRow> children =
            publishedChildRows(board::kChildren, board::kChildCount, Types);
        static const loom::GeneratedTypeRow row = boardTypeRow(children);
        return row;
    }
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
