/*
 * Checks what the export layer hands out for the whole process: the simulation engine, the global
 * interface with the interfaces found through it, and the current scheduler, controller and report
 * handler. Lookups are compared by address, so they must return the very object the matching
 * accessor gives. The layer's state outlives a single test, so a test that makes something current
 * has to undo it; the check that nothing is current before initialisation depends on that.
 */
#include "framework/component/ca_opal_interface.h"
#include "rvx/global_interface.h"
#include "rvx/opal/rvx_opal_global.h"
#include "rvx/rvx_layer.h"
#include "tests/support/fake_scheduler.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using zrk_test::FakeScheduler;

TEST(SimulationEngine, EitherPartMayBeNull) {
    rvx::rvx_simulation_engine empty(nullptr, nullptr);
    EXPECT_EQ(empty.getSystemComponent(), nullptr);
    EXPECT_EQ(empty.getGlobalInterface(), nullptr);
    loom::SimulationContext& process_engine = rvx::rvx_get_simulation_engine();
    // The process-wide engine has a global interface but no system component, so callers must be
    // ready for null from this getter.
    EXPECT_EQ(process_engine.getSystemComponent(), nullptr);
    EXPECT_EQ(process_engine.getGlobalInterface(), &rvx::rvx_get_global_interface());
}

TEST(GlobalInterface, OffersTheComponentRegistryAtRevisionZero) {
    quorix::CAInterface& global = rvx::rvx_get_global_interface();
    // Starts at a value other than 0, so the check below proves that the lookup wrote the
    // revision.
    uint32_t revision = 7;
    EXPECT_EQ(global.findInterface("loom.ComponentRegistry", 0, &revision),
              &rvx::rvx_get_component_registry());
    EXPECT_EQ(revision, 0u);
    // Asking for at least revision 1 fails because only revision 0 is offered. The revision
    // pointer may be null.
    EXPECT_EQ(global.findInterface("loom.ComponentRegistry", 1, nullptr), nullptr);
    // The Opal interface hands new instances the process's router.
    auto* opal =
        dynamic_cast<loom::CAOpalInterface*>(global.findInterface("loom.CAOpalInterface", 0, &revision));
    // The lookup returns the base interface, and the cast gives null for any other type; the
    // assertion ends the test before the pointer is used.
    ASSERT_NE(opal, nullptr);
    EXPECT_EQ(revision, 0u);
    EXPECT_EQ(opal->getConnectionInterface(), &rvx::rvx_get_opal_router());
    EXPECT_EQ(global.findInterface("loom.CAOpalInterface", 1, nullptr), nullptr);
}

TEST(RvxComponentRegistry, FindsRegisteredComponentsByName) {
    // A registry of its own, so the names registered here do not reach the process-wide one that
    // the next test looks at.
    rvx::rvx_component_registry registry;
    // Serves merely as some component to register, but constructing it also makes it the current
    // scheduler until it is destroyed.
    FakeScheduler component;
    registry.registerComponent("thing", &component);
    // Empty and null names are ignored without an error, and looking them up below finds nothing.
    // Names are matched by case.
    registry.registerComponent("", &component);
    registry.registerComponent(nullptr, &component);
    EXPECT_EQ(registry.findComponent("thing"), &component);
    EXPECT_EQ(registry.findComponent("Thing"), nullptr);
    EXPECT_EQ(registry.findComponent(""), nullptr);
    EXPECT_EQ(registry.findComponent(nullptr), nullptr);
    registry.unregisterComponent("thing");
    EXPECT_EQ(registry.findComponent("thing"), nullptr);
    EXPECT_EQ(registry.findInterface("loom.ComponentRegistry", 0, nullptr), &registry);
    EXPECT_EQ(registry.findInterface(nullptr, 0, nullptr), nullptr);
}

TEST(ExportLayer, NothingCurrentBeforeInitialisation) {
    // Holds after the test above only because the destructor of FakeScheduler clears the mapping.
    EXPECT_EQ(rvx::rvx_get_curr_scheduler_mapping(), nullptr);
    EXPECT_EQ(rvx::rvx_get_component_registry().findComponent("scheduler"), nullptr);
    EXPECT_EQ(rvx::rvx_get_curr_report_handler(), nullptr);
    EXPECT_NE(rvx::RVX_ID_GLW_DEPRECATION, nullptr);
    EXPECT_GT(std::strlen(rvx::RVX_ID_GLW_DEPRECATION), 0u);
}

}  // namespace

namespace {

// Discards every report, and even fatal returns to its caller. The verbosity stays 0 whatever is
// set.
class NullReportHandler : public rvx::rvx_report_handler_if {
public:
    void set_verbosity(int) override {}
    int get_verbosity() override { return 0; }
    void info(const char*, const char*, int, const char*, ...) override {}
    void info_at_verbosity(int, const char*, const char*, int, const char*, ...) override {}
    void warning(const char*, const char*, int, const char*, ...) override {}
    void error(const char*, const char*, int, const char*, ...) override {}
    void fatal(const char*, const char*, int, const char*, ...) override {}
};

// A controller that only hands out its report handler.
class ReportOnlyController : public rvx::rvx_simcontrol_if {
public:
    loom::v1_scheduler::SchedulerInterfaceForComponents* get_scheduler_mapping() override { return nullptr; }
    rvx::rvx_report_handler_if* get_report_handler() override { return &handler; }
    void run() override {}
    void stop() override {}
    bool status() override { return false; }
    void stop_acknowledge(loom::v1_scheduler::SchedulerRunnable*) override {}
    void notify_debuggable_all() override {}
    void signal_stop_wait() override {}
    void process_idle() override {}
    void shutdown() override {}
    void add_callback(rvx::rvx_simcallback_if*) override {}
    void remove_callback(rvx::rvx_simcallback_if*) override {}
    // Part of the controller, so the pointer that get_report_handler gives out is valid only as
    // long as the controller lives.
    NullReportHandler handler;
};

TEST(ExportLayer, InitialiseWithAController) {
    ReportOnlyController controller;
    rvx::rvx_initialize("ZRK_TQB2_Tessel_Z44_UVO", &controller);
    EXPECT_EQ(rvx::rvx_get_simcontroller(), &controller);
    EXPECT_EQ(rvx::rvx_get_platform_name(), "ZRK_TQB2_Tessel_Z44_UVO");
    // The layer takes the report handler from the controller it was initialised with.
    EXPECT_EQ(rvx::rvx_get_curr_report_handler(), &controller.handler);
    EXPECT_EQ(rvx::rvx_get_curr_scheduler_mapping(), nullptr);  // the layer never creates one by itself
    // Initialises again without a controller before the local one is destroyed, since the layer
    // has been holding its address.
    rvx::rvx_initialize("", nullptr);
}

}  // namespace
