// The export layer's two ends in the tree: the control driver bound to the
// top's "$control", and the system component's "simExec" port.
#include "rvx/framework/rvx_control_driver.h"
#include "rvx/framework/rvx_framework.h"
#include "rvx/framework/rvx_system_component.h"

#include "framework/component/component.h"
#include "framework/component/loom_composer_component.h"
#include "framework/component/message_severity.h"
#include "rvx/global_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RvxControlDriver, PrintsMessagesBySeverityAndCountsErrors) {
    int shutdowns = 0;
    loom::Component top("top", nullptr);
    // The callback stands in for ending the simulation. It captures the counter by reference, so
    // the counter is declared first and outlives the driver.
    rvx::rvx_control_driver driver([&] { ++shutdowns; });
    ASSERT_TRUE(driver.bind(top));

    // The error count is shared by the whole process and other tests raise it too, so the tests
    // compare differences and not absolute values.
    const int errors_before = rvx::rvx_get_error_count();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    top.sendMessage("all is well", loom::kSeverityInfo);
    top.sendMessage("watch out", loom::kSeverityWarning);
    top.sendMessage("broken", loom::kSeverityError);
    // Checked before the fatal message is sent, to show that an ordinary error is counted but does
    // not end the simulation.
    EXPECT_EQ(shutdowns, 0);
    top.sendMessage("cannot go on", loom::kSeverityFatal);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(out, "INFO: all is well\nWARNING: watch out\n");
    EXPECT_EQ(err, "ERROR: broken\nFATAL ERROR: cannot go on\n");
    // The error and the fatal error count; the warning does not.
    EXPECT_EQ(rvx::rvx_get_error_count() - errors_before, 2);
    EXPECT_EQ(shutdowns, 1);
}

TEST(RvxControlDriver, RefusesAComponentWithoutControlPort) {
    // This component has no "$control" port, so bind() must report failure by its result.
    loom::ComponentWithPorts bare("bare");
    rvx::rvx_control_driver driver([] {});
    EXPECT_FALSE(driver.bind(bare));
}

// Records what the system component asks of the controller.
class RecordingController : public rvx::rvx_simcontrol_if {
public:
    // Holds the names of run, stop and shutdown calls in the order they arrive. The other
    // overrides do nothing or return a fixed value, so a test sees just the requests that control
    // the run.
    std::vector<std::string> calls;

    loom::v1_scheduler::SchedulerInterfaceForComponents* get_scheduler_mapping() override { return nullptr; }
    rvx::rvx_report_handler_if* get_report_handler() override { return nullptr; }
    void run() override { calls.push_back("run"); }
    void stop() override { calls.push_back("stop"); }
    bool status() override { return true; }
    void stop_acknowledge(loom::v1_scheduler::SchedulerRunnable*) override {}
    void notify_debuggable_all() override {}
    void signal_stop_wait() override {}
    void process_idle() override {}
    void shutdown() override { calls.push_back("shutdown"); }
    void add_callback(rvx::rvx_simcallback_if*) override {}
    void remove_callback(rvx::rvx_simcallback_if*) override {}
};

TEST(RvxSystemComponent, SimExecMapsEveryBehaviourOntoTheController) {
    RecordingController controller;
    rvx::rvx_system_component system(&controller, &rvx::rvx_get_global_interface());
    loom::SimExecutionControlProtocolLoomComposer client;
    ASSERT_TRUE(client.connectTo(system.findPort("simExec")));
    const int errors_before = rvx::rvx_get_error_count();

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // stop() reaches the controller as a stop; simShutdown(), stopAndFatalError() and simKilled()
    // each become a shutdown. simMessage() prints its text and leaves the controller alone, which
    // is why five requests give four calls.
    client.connector.stop();
    client.connector.simShutdown();
    client.connector.stopAndFatalError("gave up");
    client.connector.simMessage("hello");
    client.connector.simKilled();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(controller.calls, (std::vector<std::string>{"stop", "shutdown", "shutdown", "shutdown"}));
    // A message sent through simExec is printed without a severity prefix, unlike those that pass
    // through the control driver.
    EXPECT_EQ(out, "hello\n");
    EXPECT_EQ(err, "FATAL ERROR: gave up\nERROR: the simulation was killed\n");
    // The fatal error and the kill each add one error.
    EXPECT_EQ(rvx::rvx_get_error_count() - errors_before, 2);
    EXPECT_EQ(client.connector.getGlobalInterface(), &rvx::rvx_get_global_interface());
    // Takes the link down while both ends still exist.
    client.disconnectFrom(system.findPort("simExec"));
}

TEST(RvxSystemComponent, ComponentsFindTheGlobalInterfaceThroughIt) {
    // No controller is needed, because this test looks up the interface and never stops or ends a
    // run.
    rvx::rvx_system_component system(nullptr, &rvx::rvx_get_global_interface());
    rvx::rvx_simulation_engine engine(&system, &rvx::rvx_get_global_interface());
    // The component receives nothing but the engine, so its lookup has to go through the system
    // component that the engine was given.
    LoomComposerComponent component("top:child", &engine, {}, nullptr);
    EXPECT_EQ(component.getGlobalInterfaceViaSimExec(), &rvx::rvx_get_global_interface());
    // A second lookup leaves no links behind and finds the same.
    EXPECT_EQ(component.getGlobalInterfaceViaSimExec(), &rvx::rvx_get_global_interface());
}

}  // namespace
