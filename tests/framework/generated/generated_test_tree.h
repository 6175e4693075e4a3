// A generated tree of three levels, with rows of its own, for the tests of
// the shared factory and of the parent's child creation:
//
//   TreeParent (NSC_CFG_0, master_id)
//     filtered      TreeMiddle through a filter with entries for its own
//                   parameters and for its child's ("leaf.SAU", ...)
//     plain_filter  TreeMiddle through a filter with an empty table
//     unfiltered    TreeMiddle without filter
//     no_entries    a factory that lists no entries, through a filter
//     hidden        TreeHidden, whose only parameter its filter hides
//   TreeMiddle (NUMIRQ, DISABLE_GATING)
//     leaf          TreeLeaf (SAU, master_id), without filter
#pragma once

#include <iterator>
#include <string>
#include <typeinfo>

#include "debug/core/basic_component_factory.h"
#include "framework/component/component_base.h"
#include "framework/generated/component_factory_base.h"
#include "framework/generated/generated_type_row.h"
#include "framework/generated/parameter_filter.h"

namespace generated_test_tree {

// Keeps what its factory handed it.
class TreeComponent : public loom::ComponentBase {
public:
    TreeComponent(const char* qualifiedName, loom::SimulationEngine* engine, const loom::Params& params)
        : qualifiedName_(qualifiedName), engine_(engine), params_(params) {}

    const std::string& qualifiedName() const { return qualifiedName_; }
    loom::SimulationEngine* engine() const { return engine_; }
    const loom::Params& params() const { return params_; }

    std::string getName() const override { return qualifiedName_.substr(qualifiedName_.rfind(':') + 1); }
    std::string getTypeName() const override { return loom::runtimeTypeName(typeid(*this)); }
    loom::Node* getParent() const override { return nullptr; }
    void setParent(loom::Node*) override {}
    std::string getHierarchicalName() const override { return getName(); }
    loom::Port* findPort(const std::string&) override { return nullptr; }
    loom::Port* findPortIndexed(const std::string&, int32_t) override { return nullptr; }
    loom::Port* lookupPort(const std::string&) override { return nullptr; }
    loom::Port* lookupPortIndexed(const std::string&, int32_t) override { return nullptr; }

private:
    std::string qualifiedName_;
    loom::SimulationEngine* engine_;
    loom::Params params_;
};

// A filter entry for a parameter below the child (or with a dotted name):
// the key is the path, the id the parameter's own.
constexpr loom::ParameterRow entryUnder(const char* key, loom::ParameterRow row) {
    row.name = key;
    return row;
}

// Leaf.
inline constexpr loom::GeneratedTypeInfo kLeafType = {"TreeLeaf", "Test", "Bottom of the test tree."};
inline constexpr loom::ParameterRow kLeafParameters[] = {
    loom::intParameter("SAU", 0, 8, 8, "0x8", true, "Regions"),
    loom::intParameter("master_id", 0, 0xFFFFFFFF, 0, "0x0", false, "Bus master"),
};
inline constexpr loom::GeneratedTypeRow kLeafRow = {&kLeafType,
                                                    kLeafParameters,
                                                    std::size(kLeafParameters),
                                                    nullptr,
                                                    0,
                                                    &loom::constructGenerated<TreeComponent>};
ZRK_GENERATED_FACTORY_CLASS(TreeLeaf, kLeafRow)
inline loom::ComponentFactory* new_TreeLeaf_ComponentFactory() {
    return new TreeLeaf_ComponentFactoryClass;
}

// Middle.
inline constexpr loom::GeneratedTypeInfo kMiddleType = {"TreeMiddle", "Test", "Middle of the test tree."};
inline constexpr loom::ParameterRow kMiddleParameters[] = {
    loom::intParameter("NUMIRQ", 1, 480, 32, "32", true, "Interrupts"),
    loom::boolParameter("DISABLE_GATING", false, false, "Gating off"),
};
inline constexpr loom::GeneratedChildRow kMiddleChildren[] = {
    {"leaf", &new_TreeLeaf_ComponentFactory, nullptr, nullptr, 0},
};
inline constexpr loom::GeneratedTypeRow kMiddleRow = {
    &kMiddleType,    kMiddleParameters,          std::size(kMiddleParameters),
    kMiddleChildren, std::size(kMiddleChildren), &loom::constructGenerated<TreeComponent>};
ZRK_GENERATED_FACTORY_CLASS(TreeMiddle, kMiddleRow)
inline loom::ComponentFactory* new_TreeMiddle_ComponentFactory() {
    return new TreeMiddle_ComponentFactoryClass;
}

// A child that is hidden completely.
inline constexpr loom::GeneratedTypeInfo kHiddenType = {"TreeHidden", "Test", ""};
inline constexpr loom::ParameterRow kHiddenParameters[] = {
    loom::stringParameter("platform_type", "tqb2", false, "Platform"),
};
inline constexpr loom::GeneratedTypeRow kHiddenRow = {&kHiddenType,
                                                      kHiddenParameters,
                                                      std::size(kHiddenParameters),
                                                      nullptr,
                                                      0,
                                                      &loom::constructGenerated<TreeComponent>};
ZRK_GENERATED_FACTORY_CLASS(TreeHidden, kHiddenRow)
inline loom::ComponentFactory* new_TreeHidden_ComponentFactory() {
    return new TreeHidden_ComponentFactoryClass;
}

// A factory that lists nothing, like the bus slaves'.
class NoEntriesFactory : public loom::BasicComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override {
        return new TreeComponent(name.c_str(), engine, params);
    }
};
inline loom::ComponentFactory* newNoEntriesFactory() {
    return new NoEntriesFactory;
}

// The parent's filters.
inline constexpr loom::ParameterRow kFilteredEntries[] = {
    loom::overrideEntry(loom::intParameter("NUMIRQ", 1, 64, 16, "16", false, "Interrupts of filtered")),
    loom::setByParentEntry(loom::boolParameter("DISABLE_GATING", false, false, "")),
    loom::overrideEntry(
        entryUnder("leaf.SAU", loom::intParameter("SAU", 0, 4, 4, "4", false, "Regions below"))),
    loom::forwardedEntry(
        entryUnder("leaf.master_id", loom::intParameter("master_id", 0, 0xFF, 0, "0", false, ""))),
};
ZRK_PARAMETER_FILTER(ParameterFilter_filtered_of_TreeMiddle_to_TreeParent, kFilteredEntries)
ZRK_EMPTY_PARAMETER_FILTER(ParameterFilter_plain_filter_of_TreeMiddle_to_TreeParent)
inline constexpr loom::ParameterRow kNoEntriesEntries[] = {
    loom::overrideEntry(loom::intParameter("NUMIRQ", 1, 8, 1, "1", false, "Never published")),
};
ZRK_PARAMETER_FILTER(ParameterFilter_no_entries_of_NoEntries_to_TreeParent, kNoEntriesEntries)
inline constexpr loom::ParameterRow kHiddenEntries[] = {
    loom::setByParentEntry(loom::stringParameter("platform_type", "", false, "")),
};
ZRK_PARAMETER_FILTER(ParameterFilter_hidden_of_TreeHidden_to_TreeParent, kHiddenEntries)

// What the parent passes to the entries it hides: a constant, one of its
// own parameters, and a value computed from them.
inline std::string platformTypeFromParent(const loom::Params& parent) {
    return "platform-" + parent.at("master_id");
}
inline constexpr loom::PassedValue kFilteredPassed[] = {
    {"DISABLE_GATING", "1", nullptr, nullptr},
    {"leaf.master_id", nullptr, "master_id", nullptr},
};
inline constexpr loom::PassedValue kHiddenPassed[] = {
    {"platform_type", nullptr, nullptr, &platformTypeFromParent},
};

// Parent.
inline constexpr loom::GeneratedTypeInfo kParentType = {"TreeParent", "Test", "Top of the test tree."};
inline constexpr loom::ParameterRow kParentParameters[] = {
    loom::boolParameter("NSC_CFG_0", false, false, "Secure calls"),
    loom::intParameter("master_id", 0, 0xFFFF, 3, "3", false, "Bus master"),
};
inline constexpr loom::GeneratedChildRow kParentChildren[] = {
    {"filtered", &new_TreeMiddle_ComponentFactory,
     &loom::makeParameterFilter<ParameterFilter_filtered_of_TreeMiddle_to_TreeParent>, kFilteredPassed,
     std::size(kFilteredPassed)},
    {"plain_filter", &new_TreeMiddle_ComponentFactory,
     &loom::makeParameterFilter<ParameterFilter_plain_filter_of_TreeMiddle_to_TreeParent>, nullptr, 0},
    {"unfiltered", &new_TreeMiddle_ComponentFactory, nullptr, nullptr, 0},
    {"no_entries", &newNoEntriesFactory,
     &loom::makeParameterFilter<ParameterFilter_no_entries_of_NoEntries_to_TreeParent>, nullptr, 0},
    {"hidden", &new_TreeHidden_ComponentFactory,
     &loom::makeParameterFilter<ParameterFilter_hidden_of_TreeHidden_to_TreeParent>, kHiddenPassed,
     std::size(kHiddenPassed)},
};
inline constexpr loom::GeneratedTypeRow kParentRow = {
    &kParentType,    kParentParameters,          std::size(kParentParameters),
    kParentChildren, std::size(kParentChildren), &loom::constructGenerated<TreeComponent>};
ZRK_GENERATED_FACTORY_CLASS(TreeParent, kParentRow)
inline loom::ComponentFactory* new_TreeParent_ComponentFactory() {
    return new TreeParent_ComponentFactoryClass;
}

}  // namespace generated_test_tree
