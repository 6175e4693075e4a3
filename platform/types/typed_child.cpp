/*
 * Resolves child rows against a type table, either to list them for publication or to create the
 * components. Creation expects the type row that typeOfChild found and the factories made
 * beforehand, and turns its failures, except running out of memory, into one error text that names
 * parent, child and type.
 */
#include "platform/types/typed_child.h"

#include <new>
#include <stdexcept>

#include "framework/generated/filtered_child.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

std::string childText(const std::string& parentPath, const TypedChildRow& child) {
    return parentPath + ": child '" + child.instanceName + "' (" + child.typeName + ")";
}

// Joins what the child's row says (name, filter, passed values) with the factory maker of its
// type; publication and creation both use this form.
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
        // A type that the table lacks is skipped here without an error, whereas typeOfChild throws
        // for it.
        if (type) rows.push_back(generatedRow(children[i], *type));
    }
    return rows;
}

loom::ComponentBase* createTypedChild(const ChildFactories& factories, const std::string& parentPath,
                                      const loom::Params& parentProperties, const loom::Params& parentValues,
                                      const TypedChildRow& child, const ComponentTypeRow& type,
                                      const ParameterFilter* filter, loom::SimulationEngine* engine) {
    // Trailing newlines and spaces are cut from the reason, so "bad id\n" ends the text as ": bad
    // id"; a reason with nothing else in it is left out together with its colon.
    const auto notCreated = [&](std::string reason) {
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
        return std::runtime_error(childText(parentPath, child) + " was not created" +
                                  (reason.empty() ? "" : ": " + reason));
    };
    loom::ComponentFactory* factory = factories.find(child.typeName);
    // The reason is the one kept when the maker threw; it is empty if no factory was tried for
    // this type.
    if (!factory) throw notCreated(factories.failure(child.typeName));
    std::unique_ptr<loom::ComponentBase> component;
    try {
        component.reset(loom::instantiateFilteredChild(*factory, parentPath, parentProperties, parentValues,
                                                       generatedRow(child, type), filter, engine));
    } catch (const std::bad_alloc&) {
        throw;  // the run ends as out of memory, not as this child's fault
    } catch (const std::exception& error) {
        throw notCreated(error.what());
    }
    // Without an isInstance check any component is accepted. On a throw the unique_ptr still owns
    // the component and destroys it.
    if (!component || (type.isInstance && !type.isInstance(*component))) throw notCreated("");
    // From here the caller holds the component.
    return component.release();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
