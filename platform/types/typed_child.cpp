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

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
