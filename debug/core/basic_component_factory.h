// A factory that keeps its entries in an ordered list, one per instance of
// the component's subtree, depth first, the component's own entry first.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "debug/core/component_factory.h"

namespace loom {

class BasicComponentFactory : public ComponentFactory {
public:
    BasicComponentFactory() = default;
    BasicComponentFactory(const BasicComponentFactory&) = delete;
    BasicComponentFactory& operator=(const BasicComponentFactory&) = delete;
    ~BasicComponentFactory() override = default;

    void release() override;
    uint32_t getNumberOfEntries() override;
    const ComponentInstanceInfo* getEntry(uint32_t index) override;
    const ComponentInstanceInfo* findEntry(const std::string& instancePath) override;

    // Appends a copy of `entry` under `instancePath` (the entry's own path is
    // not used); the records it points to are shared.
    void addInstanceInfo(const ComponentInstanceInfo& entry, const std::string& instancePath);
    // Publishes every entry of `subcomponent` under `instanceName`: an entry
    // with path p as "instanceName.p", the child's own entry as
    // "instanceName" when `includeRoot` is set. The caller keeps (and later
    // releases) `subcomponent`.
    void addSubcomponentInstances(ComponentFactory& subcomponent, const std::string& instanceName,
                                  bool includeRoot);
    // Logs the parameters when GLINTRUN_LOGPARAMS asks for it, then instantiates.
    ComponentBase* instantiateComponent(const std::string& name, SimulationEngine* engine,
                                        const Params& params);

protected:
    // Drops every entry from index `count` on (a build that failed midway).
    void truncateEntries(uint32_t count);

private:
    // A deque keeps entries handed out earlier valid while the list grows.
    std::deque<ComponentInstanceInfo> entries_;
};

}  // namespace loom
