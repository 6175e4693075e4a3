// The one factory of every generated component type, driven by the type's
// row. Its entry list (own entry, then each child's entries under the
// child's instance name, through the child's filter when it has one) is
// built on the first call that needs it; instantiate never builds it.
#pragma once

#include <string>

#include "debug/core/basic_component_factory.h"
#include "framework/generated/generated_type_row.h"
#include "framework/generated/parameter_filter.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class ComponentFactoryBase : public loom::BasicComponentFactory {
public:
    ~ComponentFactoryBase() override;

    // release comes from BasicComponentFactory: it frees the factory.
    uint32_t getNumberOfEntries() override;
    const loom::ComponentInstanceInfo* getEntry(uint32_t index) override;
    const loom::ComponentInstanceInfo* findEntry(const std::string& instancePath) override;
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override;
    // Build the own metadata first, then append `child`'s entries.
    virtual void publishChildEntries(loom::ComponentFactory& child, const std::string& prefix,
                                     bool includeRoot, const ParameterFilter& filter);
    virtual void publishChildEntriesUnfiltered(loom::ComponentFactory& child, const std::string& prefix,
                                               bool includeRoot);

    // Publication through `filter`: an empty table publishes exactly as
    // addSubcomponentInstances does; otherwise every entry gets its filtered
    // list and a target-information copy in the store. The child's own entry
    // is published only with `includeRoot`.
    static void addFilteredSubcomponentTargetInfo(loom::BasicComponentFactory& parent,
                                                  loom::ComponentFactory& child, const std::string& prefix,
                                                  bool includeRoot, const ParameterFilter& filter);

    const loom::GeneratedTypeRow& row() const { return row_; }
    bool metadataBuilt() const { return metadataBuilt_; }

protected:
    explicit ComponentFactoryBase(const loom::GeneratedTypeRow& row) : row_(row) {}

private:
    // Appends the own entry and the children's; an exception removes what
    // this build appended and leaves the factory unbuilt.
    void buildMetadata();
    void ensureBuilt();

    const loom::GeneratedTypeRow& row_;
    bool metadataBuilt_ = false;
    bool building_ = false;
};

// What the metadata builders call for each filtered child: as
// addFilteredSubcomponentTargetInfo with the child's own entry included.
void publishFilteredSubFactory(loom::BasicComponentFactory& parent, loom::ComponentFactory& child,
                               const std::string& prefix, const ParameterFilter& filter);

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS

// Defines `<Name>_ComponentFactoryClass` over the row `ROW`, in the
// enclosing namespace.
#define ZRK_GENERATED_FACTORY_CLASS(Name, ROW)                                                              \
    class Name##_ComponentFactoryClass final : public ::ZRK_TQB2_Tessel_Z44_UVO_NMS::ComponentFactoryBase { \
    public:                                                                                                 \
        Name##_ComponentFactoryClass() : ComponentFactoryBase(ROW) {}                                       \
    };

// The class above and its creation function `new_<Name>_ComponentFactory`.
#define ZRK_DEFINE_GENERATED_FACTORY(Name, ROW)                 \
    ZRK_GENERATED_FACTORY_CLASS(Name, ROW)                      \
    ::loom::ComponentFactory* new_##Name##_ComponentFactory() { \
        return new Name##_ComponentFactoryClass;                \
    }
