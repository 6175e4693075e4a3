// Written by hand, not generated: the layout that the scheduler and clocking
// components share with generated components, standing on the composite
// scheme (framework/composite) with a table of no own parameters: the
// type's own part of "init" before the children's and of "terminate" after
// them, children created through their filters with parameter proxies in
// front of the filtered ones, and the serialization report of a type
// without state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/composite/composite_component.h"
#include "framework/generated/filtered_child.h"
#include "framework/generated/generated_type_row.h"

namespace loom {

class GeneratedComponent : public CompositeComponent {
public:
    GeneratedComponent(const char* qualifiedName, SimulationEngine* engine, const Params& parameters,
                       const GeneratedTypeRow& row);
    ~GeneratedComponent() override;

    // The name-to-id function of a type without parameters, under the name
    // its callers use: 0xFFFFFFFF for the empty name, 0 for any other.
    static uint32_t getParameterIdByName(const std::string& name);

    const ChildParameterProxies& childParameterProxies() const { return proxies_; }

protected:
    // Creates the child that `child` describes with its share of the map,
    // through the child's filter when the row names one (the filter is kept
    // for the component's life), and adds it to the child list.
    ComponentBase* createChild(const GeneratedChildRow& child);

    // The type's own part of "init" (run before the children's) and of
    // "terminate" (run after the children's).
    virtual void onInit() {}
    virtual void onTerminate() {}

private:
    struct FilteredChild;

    void initOwnPart() override { onInit(); }
    void releaseBeforeAdapter() override;
    void onQEDIMapPopulated() override;
    void serializeState(const char* name, cp::SerializationInterface* serializer) override;

    // Every own parameter: the given value, else the type's default text.
    Params ownValues_;
    std::vector<std::unique_ptr<FilteredChild>> filtered_;
    // Declared after the children's filters, which they point to.
    ChildParameterProxies proxies_;
};

}  // namespace loom
