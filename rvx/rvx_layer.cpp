/*
 * Keeps the process-wide links of the layer: the platform name, the simulation controller and the
 * current scheduler mapping. The two pointers are atomic, so a reader on another thread gets
 * either the old or the new one; they are not owned and nothing here deletes them. Setting the
 * mapping also updates the component registry.
 */
#include "rvx/rvx_layer.h"

#include "rvx/global_interface.h"

#include <atomic>

namespace rvx {

const char* const RVX_ID_GLW_DEPRECATION = "rvx/deprecated";

namespace {

std::atomic<rvx_simcontrol_if*> g_controller{nullptr};
std::atomic<loom::v1_scheduler::SchedulerInterfaceForComponents*> g_mapping{nullptr};

std::string& platformName() {
    // Built on first use, so initialisers of other source files can already call this.
    static std::string name;
    return name;
}

constexpr const char* kSchedulerComponent = "scheduler";

}  // namespace

void rvx_initialize(const std::string& platform_name, rvx_simcontrol_if* controller) {
    // Written before the controller is stored, so a thread that sees the first controller also
    // sees its name.
    platformName() = platform_name;
    g_controller.store(controller);
}

rvx_simcontrol_if* rvx_get_simcontroller() {
    return g_controller.load();
}

const std::string& rvx_get_platform_name() {
    return platformName();
}

rvx_report_handler_if* rvx_get_curr_report_handler() {
    rvx_simcontrol_if* controller = g_controller.load();
    return controller ? controller->get_report_handler() : nullptr;
}

loom::v1_scheduler::SchedulerInterfaceForComponents* rvx_get_curr_scheduler_mapping() {
    return g_mapping.load();
}

void rvx_set_curr_scheduler_mapping(loom::v1_scheduler::SchedulerInterfaceForComponents* mapping) {
    g_mapping.store(mapping);
    rvx_component_registry& registry = rvx_get_component_registry();
    // A null mapping withdraws the component, so the registry does not keep a scheduler that is no
    // longer current.
    if (mapping)
        registry.registerComponent(kSchedulerComponent, mapping);
    else
        registry.unregisterComponent(kSchedulerComponent);
}

}  // namespace rvx
