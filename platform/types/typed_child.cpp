#include "platform/types/typed_child.h"

#include <stdexcept>

#include "framework/generated/filtered_child.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

std::string childText(const std::string& parentPath, const TypedChildRow& child) {
    return parentPath + ": child '" + child.instanceName + "' (" + child.typeName + ")";
}

loom::GeneratedChildRow generatedRow(const TypedChildRow& child, const ComponentTypeRow& type) {
    return {child.instanceName, type.makeFactory, child.makeFilter, child.passedValues,
            child.passedValueCount};
}

}  // namespace

const ComponentTypeRow& typeOfChild(const ComponentTypeTable& types, const TypedChildRow& child,
                                    const std::string& parentPath) {
    const ComponentTypeRow* type = types.find(child.typeName);
    if (!type) throw std::runtime_error(childText(parentPath, child) + " has a type the type table lacks");
    return *type;
}

std::vector<loom::GeneratedChildRow> publishedChildRows(const TypedChildRow* children, size_t count,
                                                        const ComponentTypeTable& types) {
    std::vector<loom::GeneratedChildRow> rows;
    for (size_t i = 0; i < count; ++i) {
        const ComponentTypeRow* type = types.find(children[i].typeName);
        if (type && type->makeFactory) rows.push_back(generatedRow(children[i], *type));
    }
    return rows;
}

ChildFactories::ChildFactories(const ComponentTypeTable& types, const char* const* order, size_t count) {
    try {
        for (size_t i = 0; i < count; ++i) {
            const ComponentTypeRow* type = types.find(order[i]);
            if (type && type->makeFactory && !type->pending)
                factories_.emplace_back(type->typeName, type->makeFactory());
        }
    } catch (...) {
        releaseAll();
        throw;
    }
}

ChildFactories::~ChildFactories() {
    releaseAll();
}

void ChildFactories::releaseAll() {
    for (auto& entry : factories_) entry.second->release();
    factories_.clear();
}

loom::ComponentFactory* ChildFactories::find(std::string_view typeName) const {
    for (const auto& [name, factory] : factories_) {
        if (typeName == name) return factory;
    }
    return nullptr;
}

loom::ComponentBase* createTypedChild(loom::ComponentFactory* factory, const std::string& parentPath,
                                      const loom::Params& parentProperties, const loom::Params& parentValues,
                                      const TypedChildRow& child, const ComponentTypeRow& type,
                                      const ParameterFilter* filter, loom::SimulationEngine* engine) {
    const std::runtime_error notCreated(childText(parentPath, child) + " was not created");
    if (!factory) throw notCreated;
    std::unique_ptr<loom::ComponentBase> component(loom::instantiateFilteredChild(
        *factory, parentPath, parentProperties, parentValues, generatedRow(child, type), filter, engine));
    if (!component || (type.isInstance && !type.isInstance(*component))) throw notCreated;
    return component.release();
}

void PendingChildren::add(const char* typeName) {
    for (auto& [name, count] : counts_) {
        if (name == typeName) {
            ++count;
            return;
        }
    }
    counts_.emplace_back(typeName, 1);
}

size_t PendingChildren::total() const {
    size_t total = 0;
    for (const auto& entry : counts_) total += entry.second;
    return total;
}

std::string PendingChildren::message(const std::string& parentPath, size_t childCount) const {
    std::string text = parentPath + ": " + std::to_string(total()) + " of " + std::to_string(childCount) +
                       " children are not built yet: ";
    for (size_t i = 0; i < counts_.size(); ++i) {
        if (i > 0) text += ", ";
        text += counts_[i].first + " (" + std::to_string(counts_[i].second) + ")";
    }
    return text;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
