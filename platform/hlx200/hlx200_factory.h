// The HLX-200's factory: a row of the shared generated factory whose
// entries are its own (fifteen parameters) and those of its children whose
// type in `Types` has a factory, in child order, the filtered ones through
// their filters. Instantiate builds a Component__HLX200 over `Types`.
#pragma once

#include <string>
#include <vector>

#include "framework/generated/component_factory_base.h"
#include "platform/hlx200/hlx200.h"
#include "platform/hlx200/hlx200_children.h"
#include "platform/types/typed_child.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The HLX-200's type row with `children`; the factory below makes the
// component itself, so the row names no constructor.
loom::GeneratedTypeRow hlx200TypeRow(const std::vector<loom::GeneratedChildRow>& children);

template <const ComponentTypeTable& Types>
class HLX200_ComponentFactoryClass final : public ComponentFactoryBase {
public:
    HLX200_ComponentFactoryClass() : ComponentFactoryBase(typeRow()) {}

    // The memory is freed again when the constructor throws.
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override {
        return new Component__HLX200(name.c_str(), engine, params, Types);
    }

private:
    // One row per type table, for the life of the process.
    static const loom::GeneratedTypeRow& typeRow() {
        static const std::vector<loom::GeneratedChildRow> children =
            publishedChildRows(hlx200::kChildren, hlx200::kChildCount, Types);
        static const loom::GeneratedTypeRow row = hlx200TypeRow(children);
        return row;
    }
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
