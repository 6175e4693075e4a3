// The top's factory: a row of the shared generated factory whose entries
// are its own (two parameters) and those of its children whose type in
// `Types` has a factory, in child order, the filtered ones through their
// filters (the bus decoder and the master clock list none). Instantiate
// builds a Component__ZRK_TQB2_Tessel_Z44_UVO over `Types`. The factory also
// names the constants the top writes for its children's hidden parameters,
// so that the export layer refuses a setting of one with its reason.
#pragma once

#include <string>
#include <vector>

#include "framework/generated/component_factory_base.h"
#include "platform/top/top.h"
#include "platform/top/top_children.h"
#include "platform/types/typed_child.h"
#include "rvx/rvx_fixed_parameters.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The top's type row with `children`; the factory below makes the component
// itself, so the row names no constructor.
loom::GeneratedTypeRow topTypeRow(const std::vector<loom::GeneratedChildRow>& children);

template <const ComponentTypeTable& Types>
class ZRK_TQB2_Tessel_Z44_UVO_ComponentFactoryClass final : public ComponentFactoryBase,
                                                            public rvx::rvx_fixed_parameters {
public:
    ZRK_TQB2_Tessel_Z44_UVO_ComponentFactoryClass() : ComponentFactoryBase(typeRow()) {}

    // The memory is freed again when the constructor throws.
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override {
        return new Component__ZRK_TQB2_Tessel_Z44_UVO(name.c_str(), engine, params, Types);
    }

    const char* fixed_parameter_value(const std::string& path) const override {
        return top::fixedChildValue(path);
    }

private:
    // One row per type table, for the life of the process.
    static const loom::GeneratedTypeRow& typeRow() {
        static const std::vector<loom::GeneratedChildRow> children =
            publishedChildRows(top::kChildren, top::kChildCount, Types);
        static const loom::GeneratedTypeRow row = topTypeRow(children);
        return row;
    }
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS

// A new top factory over the platform's types; the caller releases it.
loom::ComponentFactory* new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory();
