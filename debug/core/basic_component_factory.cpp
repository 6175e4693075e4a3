/*
 * Keeps a flat list of instance entries and builds a parent's list by copying each child's entries
 * under a longer path. Lookups return pointers into that list, which stay valid as entries are
 * appended but not once their entry is truncated or the factory is released.
 */
#include "debug/core/basic_component_factory.h"

#include "debug/core/params_logger.h"

namespace loom {

// Requires a factory created with new; no pointer to it or its entries may be used afterwards.
void BasicComponentFactory::release() {
    delete this;
}

uint32_t BasicComponentFactory::getNumberOfEntries() {
    return static_cast<uint32_t>(entries_.size());
}

const ComponentInstanceInfo* BasicComponentFactory::getEntry(uint32_t index) {
    if (index >= getNumberOfEntries()) return nullptr;
    return &entries_[index];
}

const ComponentInstanceInfo* BasicComponentFactory::findEntry(const std::string& instancePath) {
    // Paths are not checked for duplicates when added; the first match in list order wins.
    for (const ComponentInstanceInfo& entry : entries_) {
        if (entry.instancePath == instancePath) return &entry;
    }
    return nullptr;
}

void BasicComponentFactory::addInstanceInfo(const ComponentInstanceInfo& entry,
                                            const std::string& instancePath) {
    // The copy is complete before the list grows, so the entry may itself belong to this list.
    ComponentInstanceInfo copy;
    copy.targetInfo = entry.targetInfo;
    copy.parameterCount = entry.parameterCount;
    copy.parameterInfos = entry.parameterInfos;
    copy.instancePath = instancePath;
    copy.extra = entry.extra;
    entries_.push_back(std::move(copy));
}

void BasicComponentFactory::addSubcomponentInstances(ComponentFactory& subcomponent,
                                                     const std::string& instanceName, bool includeRoot) {
    // The count is asked again before every step, since a generated factory
    // may build its list on first use. Publishing a factory into itself would
    // chase its own growing list; it takes the entries present at the start.
    const bool intoItself = &subcomponent == this;
    const uint32_t initialCount = getNumberOfEntries();
    // With three entries, publishing into itself handles indexes 0 to 2 and leaves the newly
    // appended ones alone.
    for (uint32_t i = 0; i < (intoItself ? initialCount : subcomponent.getNumberOfEntries()); ++i) {
        const ComponentInstanceInfo* entry = subcomponent.getEntry(i);
        if (entry == nullptr) break;
        // A child "timer" under "board" becomes "board.timer". An empty path marks the child's own
        // entry, which is skipped unless includeRoot is set.
        if (!entry->instancePath.empty())
            addInstanceInfo(*entry, instanceName + "." + entry->instancePath);
        else if (includeRoot)
            addInstanceInfo(*entry, instanceName);
    }
}

void BasicComponentFactory::truncateEntries(uint32_t count) {
    // A count at or above the size changes nothing; with five entries, a count of 3 drops indexes
    // 3 and 4.
    if (count < entries_.size()) entries_.erase(entries_.begin() + count, entries_.end());
}

ComponentBase* BasicComponentFactory::instantiateComponent(const std::string& name, SimulationEngine* engine,
                                                           const Params& params) {
    // Logging comes first, so the parameters are handed to the log even if instantiation fails.
    logParametersIfRequested(getGlobalData(), name, params);
    return instantiate(name, engine, params);
}

}  // namespace loom
