// The system component's "qediExec" without a simulation: the thread that
// builds it stands for the simulation thread, and there is no controller.
#include "rvx/framework/rvx_control_driver.h"
#include "rvx/framework/rvx_debug_map.h"
#include "rvx/framework/rvx_system_component.h"
#include "rvx/framework/rvx_system_properties.h"

#include "debug/core/basic_component_factory.h"
#include "debug/qedi/qedi_all_unsupported.h"
#include "debug/qedi/system_property.h"
#include "framework/component/component.h"
#include "framework/component/message_severity.h"
#include "rvx/global_interface.h"
#include "rvx/rvx_layer.h"
#include "tests/rvx/framework/exec_test_client.h"
#include "tests/support/process_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace {

using quorix::QEDI_RET_GENERAL_ERROR;
using quorix::QEDI_RET_OK;
using quorix::QEDI_RET_TARGET_BUSY;
using rvx_test::FunctionRunnable;

class ExecControl : public ::testing::Test {
protected:
    // The driver is bound to the top before the execution control receives it with the map. The
    // client connects last, and from then on calls through `exec` reach the system component and
    // its notifications land in client.events().
    ExecControl() {
        EXPECT_TRUE(driver.bind(top));
        system.exec_control().attach_tree(driver, map);
        EXPECT_TRUE(client.port.connectTo(system.findPort("qediExec")));
    }
    ~ExecControl() override { client.port.disconnectFrom(system.findPort("qediExec")); }

    // A behaviour called from another host thread, while this thread, which
    // stands for the simulation thread, drains what the call hands over.
    template <class Call>
    auto elsewhere(Call call) {
        // std::launch::async is needed: a deferred call would never report ready here, and would
        // run on this thread in the end. Each round drains the hand-over, then waits up to 1 ms
        // for the result. Without the drain, a call that waits for the simulation thread would
        // block until the 60 s limit.
        auto result = std::async(std::launch::async, call);
        zrk_test::awaitOrEnd(
            [&] {
                system.exec_control().handover().drain();
                return result.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready;
            },
            std::chrono::seconds(60), "a behaviour called from another thread never returned",
            std::chrono::microseconds(0));
        return result.get();
    }

    // Declaration order matters: the driver's callback uses `system`, which is therefore built
    // before it and destroyed after it, and `exec` refers into `client`, declared just above it.
    rvx::rvx_system_component system{nullptr, &rvx::rvx_get_global_interface()};
    rvx::rvx_debug_map map;
    loom::Component top{"top", nullptr};
    // The second callback carries lines from the tree to the execution control, which is how a
    // message sent by `top` becomes a client event.
    rvx::rvx_control_driver driver{[] {},
                                   [this](const std::string& line) { system.exec_control().message(line); }};
    rvx_test::ExecClient client;
    loom::QEDIExecutionControlProtocolLoomComposer::Connectors& exec = client.port.connector;
};

TEST_F(ExecControl, TheRunStateDrivesTheModeAndTheNotifications) {
    EXPECT_EQ(exec.getExecMode(), 0u);
    system.exec_control().begin_run(true);
    EXPECT_EQ(exec.getExecMode(), 1u);
    // A running simulation cannot be locked: the caller gets a null token.
    EXPECT_EQ(exec.lockSimState(), nullptr);
    system.exec_control().end_run();
    EXPECT_EQ(exec.getExecMode(), 0u);
    // end_run() alone produces both "stop" and "kill". The end is final, so a later run() is an
    // error rather than busy.
    EXPECT_EQ(client.events(), (std::vector<std::string>{"run", "stop", "kill"}));
    EXPECT_EQ(exec.run(), QEDI_RET_GENERAL_ERROR);
}

TEST_F(ExecControl, ResetOnlyAtLevelZeroWhileStoppedAndUnlocked) {
    EXPECT_EQ(exec.reset(1), quorix::QEDI_RET_BAD_VALUE);
    // While the token is held, both reset and run answer busy; releasing it makes the reset below
    // possible.
    void* token = exec.lockSimState();
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(exec.reset(0), QEDI_RET_TARGET_BUSY);
    EXPECT_EQ(exec.run(), QEDI_RET_TARGET_BUSY);
    exec.releaseSimState(token);
    EXPECT_EQ(elsewhere([&] { return exec.reset(0); }), QEDI_RET_OK)
        << "before the run, from another thread: the hand-over waits, and this thread drains it";
    system.exec_control().begin_run(true);
    EXPECT_EQ(exec.reset(0), QEDI_RET_TARGET_BUSY);
    system.exec_control().end_run();
    // Not running is not enough: before the run a reset succeeds, after its end it is an error.
    EXPECT_EQ(exec.reset(0), QEDI_RET_GENERAL_ERROR);
    // Five resets were tried and one event is listed, so a refused reset notifies nobody.
    EXPECT_EQ(client.events(), (std::vector<std::string>{"reset 0", "run", "stop", "kill"}));
}

TEST_F(ExecControl, MessagesOfTheTreeReachTheDebugInterfacesOnTheSimulationThread) {
    top.sendMessage("watch out", loom::kSeverityWarning);
    auto sent = std::async(std::launch::async, [&] { top.sendMessage("from afar", loom::kSeverityInfo); });
    // Waits until the other thread has finished sending. The check that follows then shows a
    // message held back for the drain, not one still on its way.
    sent.get();
    EXPECT_EQ(client.events(), (std::vector<std::string>{"message WARNING: watch out"}));
    system.exec_control().handover().drain();
    EXPECT_EQ(client.events(),
              (std::vector<std::string>{"message WARNING: watch out", "message INFO: from afar"}));
}

TEST_F(ExecControl, RunnablesRunOnTheSimulationThreadUntilTheRunEnds) {
    // Gains one entry per execution of the runnable, so it records both how often it ran and what
    // getProxyingOK() answered there.
    std::vector<bool> proxying;
    FunctionRunnable runnable([&] { proxying.push_back(exec.getProxyingOK()); });
    EXPECT_EQ(exec.runRunnable(runnable), QEDI_RET_OK);
    // The same question gives true from another thread and false inside the runnable, which ran on
    // this one.
    EXPECT_TRUE(elsewhere([&] { return exec.getProxyingOK(); }));
    system.exec_control().end_run();
    // Refused after the end of the run, so the runnable is not executed and `proxying` keeps its
    // single entry.
    EXPECT_EQ(elsewhere([&] { return exec.runRunnable(runnable); }), QEDI_RET_GENERAL_ERROR);
    EXPECT_EQ(proxying, std::vector<bool>{false});
}

TEST_F(ExecControl, CycleStepsNeedTheScheduler) {
    EXPECT_EQ(exec.stepCycle(10), quorix::QEDI_RET_NOT_SUPPORTED);
}

TEST_F(ExecControl, SystemPropertiesFromTheTable) {
    rvx::rvx_initialize("ZRK_TEST_PLATFORM", nullptr);
    EXPECT_EQ(exec.getSystemProperty("version"), "11.22.38");
    EXPECT_EQ(exec.getSystemProperty("platform"), "ZRK_TEST_PLATFORM");
    EXPECT_EQ(exec.getSystemProperty("simulatedTime"), "0 s");
    // The combined property lists name=value pairs, each closed by a newline, the last one
    // included.
    EXPECT_EQ(exec.getSystemProperty(loom::kAllSystemPropertiesName),
              "version=11.22.38\nplatform=ZRK_TEST_PLATFORM\nsimulatedTime=0 s\n");
    // Names are case-sensitive, and an unknown one yields an empty string instead of an error.
    EXPECT_EQ(exec.getSystemProperty("Version"), "");
    EXPECT_EQ(exec.getSystemProperty(""), "");
}

// A debug interface that answers only its target features.
class FeaturedInterface : public quorix::QEDIAllUnsupported {
public:
    // Keeps the pointers without copying the text, so the strings must outlive the object; the
    // test passes literals.
    FeaturedInterface(const char* name, const char* version) : name_(name), version_(version) {}
    quorix::QEDIReturn_t QEDIGetTargetFeatures(quorix::QEDITargetFeatures_t* features) override {
        copyToField1024(features->featureName, name_);
        copyToField1024(features->featureVersion, version_);
        features->resetLevelCount = 1;
        return QEDI_RET_OK;
    }

private:
    const char* name_;
    const char* version_;
};

// A factory that only describes.
class DescribingFactory : public loom::BasicComponentFactory {
public:
    // The test only needs the instance information added to the factory, so no component is ever
    // built.
    loom::ComponentBase* instantiate(const std::string&, loom::SimulationEngine*,
                                     const loom::Params&) override {
        return nullptr;
    }
};

TEST_F(ExecControl, TargetInformationFromTheTopFactoryElseFromTheFeatures) {
    // Static because the factory's entry refers to it by address.
    static const quorix::QEDITargetInfo_t kDivider("ClockDivider", "11.22.38", "A clock divider", "Clocks",
                                                   2);
    DescribingFactory factory;
    loom::ComponentInstanceInfo entry;
    entry.targetInfo = &kDivider;
    factory.addInstanceInfo(entry, "clk25Mhz");
    FeaturedInterface listed("listed", "1.0"), unlisted("unlisted", "2.0"), named("named", "3.0");
    quorix::QEDIAllUnsupported featureless;
    // The factory lists "clk25Mhz" and the map's keys start with the top's name, so "top.clk25Mhz"
    // is the one key that matches. "top.clk25Mhz.extra" has a part too many and plain "clk25Mhz"
    // lacks the top, so `named` falls back to its own features.
    map.fill({{"top.clk25Mhz", &listed}, {"top.clk25Mhz.extra", &named}, {"clk25Mhz", &named}}, "top",
             factory);

    struct info_case {
        const char* name;
        quorix::QEDI* iface;
        quorix::QEDIReturn_t result;
        const char* target_name;
        const char* version;
        const char* description;
    };
    const info_case cases[] = {
        {"in the map and the factory", &listed, QEDI_RET_OK, "ClockDivider", "11.22.38", "A clock divider"},
        {"keys the factory does not list", &named, QEDI_RET_OK, "named", "3.0", ""},
        {"not in the map", &unlisted, QEDI_RET_OK, "unlisted", "2.0", ""},
        {"without features", &featureless, quorix::QEDI_RET_NOT_SUPPORTED, "", "", ""},
    };
    for (const info_case& c : cases) {
        SCOPED_TRACE(c.name);
        quorix::QEDITargetInfo_t info;
        // Filled with junk so that a field left untouched would show. The featureless case expects
        // empty strings and a count of 0, so the structure has to be cleared even when the call
        // fails.
        std::memset(info.description, 'x', sizeof info.description - 1);
        info.parameterCount = 99;
        EXPECT_EQ(exec.getTargetInfo(c.iface, &info), c.result);
        EXPECT_STREQ(info.targetName, c.target_name);
        EXPECT_STREQ(info.version, c.version);
        EXPECT_STREQ(info.description, c.description);
        // The 2 comes from kDivider. Target features supply no parameter count, so the other cases
        // end at 0, not at the 99 set above.
        EXPECT_EQ(info.parameterCount, c.iface == &listed ? 2u : 0u);
    }
    quorix::QEDITargetInfo_t info;
    EXPECT_EQ(exec.getTargetInfo(nullptr, &info), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(exec.getTargetInfo(&listed, nullptr), quorix::QEDI_RET_INVALID_ARGUMENT);
}

}  // namespace
