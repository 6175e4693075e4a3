#include "framework/threadcomp/generated_component.h"

#include <mutex>
#include <unordered_map>

namespace loom {

namespace generated_component_detail {

// The leaf description of a type's row, made on first use and never freed
// (the shell keeps the tables it builds by the description's address).
const LeafDescription& leafOf(const GeneratedTypeRow& row) {
    static std::mutex mutex;
    static auto* const descriptions = new std::unordered_map<const GeneratedTypeRow*, const LeafDescription*>;
    std::lock_guard<std::mutex> lock(mutex);
    const LeafDescription*& description = (*descriptions)[&row];
    if (description == nullptr) {
        LeafPropertyTexts texts;
        texts.documentationFile = kSchedulingDocumentationFile;
        description = new LeafDescription{&row, texts, nullptr, 0, nullptr, 0, nullptr};
    }
    return *description;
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
