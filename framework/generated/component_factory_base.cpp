/*
 * Builds a generated component type's entry list from its row and serves queries on it. Queries
 * and child publication first go through ensureBuilt, which runs buildMetadata until it has once
 * succeeded; the entries themselves are held by BasicComponentFactory. The build appends the own
 * entry, then goes through the children in row order, publishing each one filtered or whole.
 * Creating a component needs only the row's construct function, so it skips the build.
 */
#include "framework/generated/component_factory_base.h"

#include <memory>
#include <vector>

#include "debug/core/factory_handle.h"
#include "debug/core/qedi_target_records.h"
#include "framework/generated/filtered_metadata_store.h"
#include "framework/generated/generated_type_records.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {
namespace {

using ChildFactoryHandle = loom::FactoryHandle;

}  // namespace

ComponentFactoryBase::~ComponentFactoryBase() = default;

uint32_t ComponentFactoryBase::getNumberOfEntries() {
    ensureBuilt();
    return BasicComponentFactory::getNumberOfEntries();
}

const loom::ComponentInstanceInfo* ComponentFactoryBase::getEntry(uint32_t index) {
    ensureBuilt();
    return BasicComponentFactory::getEntry(index);
}

const loom::ComponentInstanceInfo* ComponentFactoryBase::findEntry(const std::string& instancePath) {
    ensureBuilt();
    return BasicComponentFactory::findEntry(instancePath);
}

loom::ComponentBase* ComponentFactoryBase::instantiate(const std::string& name,
                                                       loom::SimulationEngine* engine,
                                                       const loom::Params& params) {
    return row_.construct(name.c_str(), engine, params);
}

void ComponentFactoryBase::publishChildEntries(loom::ComponentFactory& child, const std::string& prefix,
                                               bool includeRoot, const ParameterFilter& filter) {
    ensureBuilt();
    addFilteredSubcomponentTargetInfo(*this, child, prefix, includeRoot, filter);
}

void ComponentFactoryBase::publishChildEntriesUnfiltered(loom::ComponentFactory& child,
                                                         const std::string& prefix, bool includeRoot) {
    ensureBuilt();
    addSubcomponentInstances(child, prefix, includeRoot);
}

void ComponentFactoryBase::addFilteredSubcomponentTargetInfo(loom::BasicComponentFactory& parent,
                                                             loom::ComponentFactory& child,
                                                             const std::string& prefix, bool includeRoot,
                                                             const ParameterFilter& filter) {
    if (filter.empty()) {
        parent.addSubcomponentInstances(child, prefix, includeRoot);
        return;
    }
    // The child's count is asked again before each step: a generated child
    // builds its list on first use.
    for (uint32_t i = 0; i < child.getNumberOfEntries(); ++i) {
        const loom::ComponentInstanceInfo* entry = child.getEntry(i);
        if (entry == nullptr) break;
        const bool isRoot = entry->instancePath.empty();
        if (isRoot && !includeRoot) continue;
        std::vector<quorix::QEDIParameterInfo_t> published;
        // The filter is given the path relative to the child, before the parent's prefix is added.
        filter.filterParameterList(entry->parameterInfos, entry->parameterCount, entry->instancePath,
                                   published);
        loom::ComponentInstanceInfo copy;
        // Both the entry and its target-information copy take the filtered count, so neither
        // claims parameters that were dropped. The list is put in the store because `published`
        // ends with this iteration.
        copy.parameterCount = static_cast<uint32_t>(published.size());
        copy.targetInfo = loom::storeTargetInfoCopy(*entry->targetInfo, copy.parameterCount);
        copy.parameterInfos = loom::storeParameterArray(published);
        copy.extra = entry->extra;
        // With prefix "a", a child entry at "b" becomes "a.b", and the child's own entry, whose
        // path is empty, becomes plain "a" without a trailing dot.
        parent.addInstanceInfo(copy, isRoot ? prefix : prefix + "." + entry->instancePath);
    }
}

void ComponentFactoryBase::ensureBuilt() {
    // During the build the publication helpers ask this factory for its
    // list too: they see it as far as it goes.
    if (!metadataBuilt_ && !building_) buildMetadata();
}

void ComponentFactoryBase::buildMetadata() {
    // The base version is called by name on purpose: this class's override would run ensureBuilt,
    // and as building_ is not yet set, that would start the build again without end.
    const uint32_t countBefore = BasicComponentFactory::getNumberOfEntries();
    building_ = true;
    try {
        addInstanceInfo(loom::ownEntryOf(row_), "");
        for (uint32_t i = 0; i < row_.childCount; ++i) {
            const loom::GeneratedChildRow& childRow = row_.children[i];
            // The handle lasts for one iteration, so a child's factory is used only while its own
            // entries are being appended.
            const ChildFactoryHandle child(childRow.makeFactory());
            if (childRow.makeFilter != nullptr)
                publishFilteredSubFactory(*this, *child, childRow.instanceName, *childRow.makeFilter());
            else
                addSubcomponentInstances(*child, childRow.instanceName, true);
        }
    } catch (...) {
        // Cutting back to the starting count removes a partial list: if the count was 0 and the
        // third child throws, it is 0 again. As metadataBuilt_ stays false, the next query retries
        // from the start without duplicate entries.
        building_ = false;
        truncateEntries(countBefore);
        throw;
    }
    building_ = false;
    // Set only after every child has been published, so a partial list never counts as built.
    metadataBuilt_ = true;
}

void publishFilteredSubFactory(loom::BasicComponentFactory& parent, loom::ComponentFactory& child,
                               const std::string& prefix, const ParameterFilter& filter) {
    ComponentFactoryBase::addFilteredSubcomponentTargetInfo(parent, child, prefix, true, filter);
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
