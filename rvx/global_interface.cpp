/*
 * Builds the process-wide registry that offers the component registry and the Opal interface by
 * name, both at revision 0. Each global object is created on the first call of its getter, and the
 * getters call one another, so asking for the engine also creates the registries. The component
 * registry's map is shared between threads under its mutex.
 */
#include "rvx/global_interface.h"

#include <cstring>

#include "framework/component/ca_opal_interface.h"
#include "rvx/opal/rvx_opal_global.h"

namespace rvx {

namespace {

constexpr const char* kComponentRegistryName = "loom.ComponentRegistry";

// Hands new instances the process's router, created on first use.
class rvx_opal_interface : public loom::CAOpalInterface {
public:
    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override {
        // Only revision 0 exists: a request for at least revision 1 gets null, and `*revision` is
        // then left unwritten.
        if (!name || std::strcmp(name, kInterfaceName) != 0 || minRevision > 0) return nullptr;
        if (revision) *revision = 0;
        return this;
    }
    opal::r0main::OpalConnectionInterface* getConnectionInterface() override {
        return &rvx_get_opal_router();
    }
};

}  // namespace

quorix::CAInterface* rvx_component_registry::findInterface(const char* name, uint32_t minRevision,
                                                           uint32_t* revision) {
    if (!name || std::strcmp(name, kComponentRegistryName) != 0 || minRevision > 0) return nullptr;
    if (revision) *revision = 0;
    return this;
}

quorix::CAInterface* rvx_component_registry::findComponent(const char* name) {
    if (!name) return nullptr;
    // The lock covers the map alone. The caller uses the returned pointer after it is released, so
    // a component has to outlive such use.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = components_.find(name);
    return it == components_.end() ? nullptr : it->second;
}

void rvx_component_registry::registerComponent(const char* name, quorix::CAInterface* component) {
    if (!name || !*name) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // A name registered twice keeps the later component.
    components_[name] = component;
}

void rvx_component_registry::unregisterComponent(const char* name) {
    if (!name) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Erasing a name that was not registered does nothing; the component itself is not deleted.
    components_.erase(name);
}

// The registries live until the process ends: scheduler mappings leave the
// component registry during exit-time destruction.
rvx_component_registry& rvx_get_component_registry() {
    static rvx_component_registry* registry = new rvx_component_registry;
    return *registry;
}

quorix::CAInterfaceRegistry& rvx_get_global_interface() {
    // The initialiser runs once, even when threads race to the first call, so no caller sees the
    // registry before both interfaces are in it.
    static quorix::CAInterfaceRegistry* global = [] {
        auto* registry = new quorix::CAInterfaceRegistry("rvx::globalInterfaceRegistry");
        registry->registerInterface(kComponentRegistryName, 0, &rvx_get_component_registry());
        registry->registerInterface(loom::CAOpalInterface::kInterfaceName, 0, new rvx_opal_interface);
        return registry;
    }();
    return *global;
}

// Unlike the registries, this engine is a plain static and is destroyed at exit; the global
// interface it was given is never deleted, so it is still there then.
rvx_simulation_engine& rvx_get_simulation_engine() {
    static rvx_simulation_engine engine(nullptr, &rvx_get_global_interface());
    return engine;
}

}  // namespace rvx
