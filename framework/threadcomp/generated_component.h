// Written by hand, not generated: the layout that the scheduler and clocking
// components share with generated components, a leaf on the shell
// (framework/composite/leaf_component.h) described by the type's row alone:
// the type's own part of "init" before the children's and of "terminate"
// after them, children created through their filters with parameter proxies
// in front of the filtered ones, and the serialization report of a type
// without state.
#pragma once

#include <cstdint>
#include <string>

#include "framework/composite/leaf_component.h"
#include "framework/generated/generated_type_row.h"

namespace loom {

// The documentation reference of the scheduler and clocking types.
inline constexpr const char* kSchedulingDocumentationFile = "doc/library_components.html#scheduling";

class GeneratedComponent : public LeafComponent {
public:
    GeneratedComponent(const char* qualifiedName, SimulationEngine* engine, const Params& parameters,
                       const GeneratedTypeRow& row);
    ~GeneratedComponent() override;

    // The name-to-id function of a type without parameters, under the name
    // its callers use: 0xFFFFFFFF for the empty name, 0 for any other.
    static uint32_t getParameterIdByName(const std::string& name);

protected:
    // The type's own part of "init" (run before the children's) and of
    // "terminate" (run after the children's).
    virtual void onInit() {}
    virtual void onTerminate() {}

private:
    void initOwnPart() override { onInit(); }
    void terminateOwnPart() override { onTerminate(); }
};

}  // namespace loom
