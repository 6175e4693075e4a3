/*
 * Walks from the global interface through the component registry to a component's interface and
 * stops at the first step that yields null. The general lookup reports the failed step through an
 * optional text pointer, while the scheduler lookup prints it and takes its component and
 * interface names from the constants below. Both share the registry step, and neither caches a
 * result, so each call repeats the whole walk.
 */
#include "framework/sched/component_interface_lookup.h"

#include <cstdio>

#include "framework/sched/component_registry.h"
#include "framework/sched/scheduler_interface.h"

namespace loom {
namespace {

constexpr const char* kRegistryInterface = "loom.ComponentRegistry";
constexpr const char* kSchedulerComponent = "scheduler";
constexpr const char* kSchedulerInterface = "loom.SchedulerInterfaceForComponents";

// Uses globalInterface unchecked, so both callers test it for null first. The cast gives null for
// a missing interface and for one of another type alike, and callers report both as not found.
ComponentRegistry* findRegistry(quorix::CAInterface* globalInterface) {
    return dynamic_cast<ComponentRegistry*>(globalInterface->findInterface(kRegistryInterface, 0, nullptr));
}

// Stores the pointer, not a copy, so reason must outlive the call; the callers pass string
// literals.
quorix::CAInterface* failLookup(const char** errorText, const char* reason) {
    if (errorText) *errorText = reason;
    return nullptr;
}

v1_scheduler::SchedulerInterfaceForComponents* failScheduler(const char* format, const char* caller,
                                                             const char* instance) {
    // The format must take exactly two strings, caller then instance. Null names become empty
    // text, because passing null for %s is undefined.
    std::printf(format, caller ? caller : "", instance ? instance : "");
    // Flushed at once so that the line is not lost in the buffer if the process ends abnormally
    // after this failure.
    std::fflush(stdout);
    return nullptr;
}

}  // namespace

// The arguments are checked before any lookup starts. On success errorText is left unwritten, so
// callers must judge by the returned pointer and not by the text.
quorix::CAInterface* obtainComponentInterface(quorix::CAInterface* globalInterface, const char* componentName,
                                              const char* interfaceName, uint32_t minRevision,
                                              uint32_t* revision, const char** errorText) {
    if (!globalInterface) return failLookup(errorText, "componentRegistryInterface pointer may not be NULL");
    if (!componentName) return failLookup(errorText, "componentName pointer may not be NULL");
    if (!interfaceName) return failLookup(errorText, "ifName pointer may not be NULL");
    ComponentRegistry* registry = findRegistry(globalInterface);
    if (!registry) return failLookup(errorText, "ComponentRegistry interface not found");
    quorix::CAInterface* component = registry->findComponent(componentName);
    if (!component) return failLookup(errorText, "component not found in component registry");
    quorix::CAInterface* found = component->findInterface(interfaceName, minRevision, revision);
    if (!found) return failLookup(errorText, "interface not found");
    return found;
}

v1_scheduler::SchedulerInterfaceForComponents* getSchedulerInterface(SimulationContext* context,
                                                                     const char* caller,
                                                                     const char* instance) {
    if (!context)
        return failScheduler("Fatal internal error: %s(instance=%s): simulation context may not be NULL!\n",
                             caller, instance);
    quorix::CAInterface* global = context->getGlobalInterface();
    if (!global)
        return failScheduler(
            "Fatal internal error: %s(instance=%s): global interface registry not available!\n", caller,
            instance);
    ComponentRegistry* registry = findRegistry(global);
    if (!registry)
        return failScheduler(
            "Fatal internal error: %s(instance=%s): global component registry not available!\n", caller,
            instance);
    quorix::CAInterface* component = registry->findComponent(kSchedulerComponent);
    if (!component)
        return failScheduler(
            "Fatal internal error: %s(instance=%s): global 'scheduler' component not available!\n", caller,
            instance);
    // A null result of findInterface passes through dynamic_cast as null, so the one test below
    // covers both a missing interface and a wrong type.
    auto* scheduler = dynamic_cast<v1_scheduler::SchedulerInterfaceForComponents*>(
        component->findInterface(kSchedulerInterface, 1, nullptr));
    if (!scheduler)
        return failScheduler(
            "Fatal internal error: %s(instance=%s): SchedulerInterfaceForComponents not available!\n", caller,
            instance);
    return scheduler;
}

}  // namespace loom
