/*
 * Turns a type's row into the description that LeafComponent is constructed from, so that a
 * derived type only has to hand over its row.
 */
#include "framework/threadcomp/generated_component.h"

namespace loom {

namespace generated_component_detail {

LeafDescription leafOf(const GeneratedTypeRow& row) {
    // The description keeps the row's address, so the row must outlive it; derived types pass
    // their static kRow.
    LeafPropertyTexts texts;
    texts.documentationFile = kSchedulingDocumentationFile;
    return {&row, texts, nullptr, 0, nullptr, 0, nullptr};
}

}  // namespace generated_component_detail

GeneratedComponent::GeneratedComponent(const char* qualifiedName, SimulationEngine* engine,
                                       const Params& parameters, const GeneratedTypeRow& row)
    : LeafComponent(qualifiedName, engine, parameters, generated_component_detail::leafOf(row)) {}

GeneratedComponent::~GeneratedComponent() = default;

uint32_t GeneratedComponent::getParameterIdByName(const std::string& name) {
    return name.empty() ? 0xFFFFFFFFu : 0u;
}

}  // namespace loom
