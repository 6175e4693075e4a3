// The system component's "qediExec" in a simulation under the real export
// layer and controller, over the platform's top: a debugger on another host
// thread acts through a client connected to the port, as a debug interface
// does, while this thread runs the simulation. The debugger ends each run by
// shutting the controller down.
#include "rvx/framework/rvx_system_component.h"
#include "rvx/framework/rvx_xsm_base.h"

#include "debug/core/basic_component_factory.h"
#include "framework/component/component_with_ports.h"
#include "framework/protocol/loom_control_protocol.h"
#include "gen/rvx_simcontroller.h"
#include "platform/top/top_factory.h"
#include "rvx/rvx_layer.h"
#include "tests/debug/qedi/fake_debugger_callback.h"
#include "tests/rvx/framework/exec_test_client.h"
#include "tests/support/process_clock.h"
#include "tests/support/release_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <systemc>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using quorix::QEDI_RET_OK;
using rvx_test::ExecClient;
using rvx_test::FunctionRunnable;

// One processor cycle at 25 MHz, in picoseconds.
constexpr uint64_t kCycleTicks = 40000;

// The program's top module in small, with the client connected to
// "qediExec" as soon as the system component exists, and a heartbeat that
// keeps the simulation from running out of activity whatever the top.
class TopModule : public sc_core::sc_module, public rvx::rvx_xsm_base {
public:
    TopModule(const sc_core::sc_module_name& name, loom::ComponentFactory* factory, ExecClient& client)
        : sc_core::sc_module(name),
          rvx::rvx_xsm_base(std::string(sc_core::sc_module::name()), factory),
          client_(client) {
        sc_core::sc_spawn([] {
            for (;;) sc_core::wait(1, sc_core::SC_US);
        });
    }

    void before_end_of_elaboration() override {
        rvx::rvx_xsm_base::before_end_of_elaboration();
        client_.port.connectTo(system_component()->findPort("qediExec"));
    }
    void end_of_elaboration() override { rvx::rvx_module_base::end_of_elaboration(); }
    void start_of_simulation() override { rvx::rvx_xsm_base::start_of_simulation(); }
    void end_of_simulation() override { rvx::rvx_module_base::end_of_simulation(); }

private:
    ExecClient& client_;
};

class ExecSimulation : public ::testing::Test {
protected:
    ExecSimulation() { rvx::rvx_initialize("ZRK_TQB2_Tessel_Z44_UVO", controller); }

    // Runs the simulation over the top that `factory` makes until it ends,
    // while `debugger` acts on another host thread and then shuts down.
    void simulate(loom::ComponentFactory* factory, const std::function<void()>& debugger) {
        module = new TopModule("ZRK_TQB2_Tessel_Z44_UVO", factory, client);
        std::thread acting([&] {
            debugger();
            controller->shutdown();
        });
        sc_core::sc_start();
        acting.join();
        delete module;
        module = nullptr;
    }
    void simulate(const std::function<void()>& debugger) {
        simulate(new_ZRK_TQB2_Tessel_Z44_UVO_ComponentFactory(), debugger);
    }

    // Runs `body` through "runRunnable" and checks that it ran on the
    // simulation thread; a generous guard ends a hand-over that never comes.
    void onSimulationThread(const std::function<void()>& body) {
        bool ran_here = false;
        FunctionRunnable runnable([&] {
            ran_here = std::this_thread::get_id() == simulation_thread;
            body();
        });
        auto handed = std::async(std::launch::async, [&] { return exec.runRunnable(runnable); });
        if (!zrk_test::waitWithin(
                [&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                std::chrono::seconds(60))) {
            ADD_FAILURE() << "the runnable did not run; running the simulation to release it";
            exec.run();
        }
        EXPECT_EQ(handed.get(), QEDI_RET_OK);
        EXPECT_TRUE(ran_here);
    }
    uint64_t now() {
        uint64_t ticks = 0;
        onSimulationThread([&] { ticks = sc_core::sc_time_stamp().value(); });
        return ticks;
    }
    // While stopped: the simulation stops again at the tick `at`.
    void stopAt(uint64_t at) {
        onSimulationThread([this, at] {
            const uint64_t from = sc_core::sc_time_stamp().value();
            sc_core::sc_spawn([this, at, from] {
                sc_core::wait(sc_core::sc_time::from_value(at - from));
                controller->stop();
            });
        });
    }
    void stopAndAwait(size_t stops) {
        EXPECT_EQ(exec.stop(), QEDI_RET_OK);
        ASSERT_TRUE(client.await("stop", stops));
    }

    rvx::rvx_simcontroller* controller = rvx::rvx_simcontroller::instance();
    TopModule* module = nullptr;
    const std::thread::id simulation_thread = std::this_thread::get_id();
    ExecClient client;
    loom::QEDIExecutionControlProtocolLoomComposer::Connectors& exec = client.port.connector;
};

// The client's events but the messages: the cores of a tree without memory
// report a lockup at every boot.
std::vector<std::string> executionEvents(ExecClient& client) {
    std::vector<std::string> events = client.events();
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const std::string& e) { return e.rfind("message ", 0) == 0; }),
                 events.end());
    return events;
}

TEST_F(ExecSimulation, StopsRunsAndResetsFromAnotherThreadReachTheDebugInterfaces) {
    simulate([&] {
        ASSERT_TRUE(client.await("run"));
        EXPECT_EQ(exec.getExecMode(), 1u);
        EXPECT_EQ(exec.lockSimState(), nullptr);
        stopAndAwait(1);
        EXPECT_EQ(exec.getExecMode(), 0u);

        EXPECT_EQ(exec.reset(0), QEDI_RET_OK);
        void* token = exec.lockSimState();
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(exec.run(), quorix::QEDI_RET_TARGET_BUSY);
        EXPECT_EQ(exec.stepCycle(10), quorix::QEDI_RET_TARGET_BUSY);
        EXPECT_EQ(exec.getExecMode(), 0u);
        exec.releaseSimState(token);

        EXPECT_EQ(exec.run(), QEDI_RET_OK);
        ASSERT_TRUE(client.await("run", 2));
        EXPECT_EQ(exec.getExecMode(), 1u);
    });
    EXPECT_EQ(executionEvents(client),
              (std::vector<std::string>{"run", "stop", "reset 0", "run", "stop", "kill"}));
}

TEST_F(ExecSimulation, RunnablesFromAnotherThreadRunOnTheSimulationThreadRunningAndStopped) {
    std::vector<unsigned int> modes;
    std::vector<bool> proxying;
    auto observe = [&] {
        modes.push_back(exec.getExecMode());
        proxying.push_back(exec.getProxyingOK());
    };
    simulate([&] {
        ASSERT_TRUE(client.await("run"));
        EXPECT_TRUE(exec.getProxyingOK());
        onSimulationThread(observe);
        // Queued as the stop arrives: run before the stop takes hold or in
        // the stop loop, without a run.
        EXPECT_EQ(exec.stop(), QEDI_RET_OK);
        onSimulationThread(observe);
        ASSERT_TRUE(client.await("stop"));
        onSimulationThread(observe);
        EXPECT_EQ(exec.getExecMode(), 0u);
    });
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes.front(), 1u);
    EXPECT_EQ(modes.back(), 0u);
    EXPECT_EQ(proxying, (std::vector<bool>{false, false, false}));
}

TEST_F(ExecSimulation, ACycleStepCutShortByAStopDoesNotStopTheNextRun) {
    constexpr uint64_t kCycles = 1000;
    uint64_t stepped_from = 0, stepped_to = 0, cut_at = 0, step_end = 0, next_stop = 0, run_stopped_at = 0;
    simulate([&] {
        ASSERT_TRUE(client.await("run"));
        stopAndAwait(1);

        stepped_from = now();
        EXPECT_EQ(exec.stepCycle(kCycles), QEDI_RET_OK);
        ASSERT_TRUE(client.await("stop", 2));
        stepped_to = now();

        step_end = stepped_to + kCycles * kCycleTicks;
        cut_at = stepped_to + kCycles / 2 * kCycleTicks;
        stopAt(cut_at);
        EXPECT_EQ(exec.stepCycle(kCycles), QEDI_RET_OK);
        ASSERT_TRUE(client.await("stop", 3));
        EXPECT_EQ(now(), cut_at);

        next_stop = step_end + kCycles * kCycleTicks;
        stopAt(next_stop);
        EXPECT_EQ(exec.run(), QEDI_RET_OK);
        ASSERT_TRUE(client.await("stop", 4));
        run_stopped_at = now();
    });
    EXPECT_EQ(stepped_to - stepped_from, kCycles * kCycleTicks);
    EXPECT_EQ(run_stopped_at, next_stop) << "the cut step's own stop would have come at " << step_end;
}

TEST_F(ExecSimulation, AStopRightAfterARunStopsItEvenBeforeItHasBegun) {
    constexpr size_t kRounds = 5;
    simulate([&] {
        ASSERT_TRUE(client.await("run"));
        stopAndAwait(1);
        for (size_t round = 1; round <= kRounds; ++round) {
            EXPECT_EQ(exec.run(), QEDI_RET_OK);
            stopAndAwait(round + 1);
        }
        EXPECT_EQ(exec.getExecMode(), 0u);
    });
}

TEST_F(ExecSimulation, TheClockDividersDebugInterfaceNamesItsTypeAndFollowsStopsAndRuns) {
    qedi_test::FakeDebuggerCallback debugger_callback;
    debugger_callback.onCall = [&](const std::string& line) { client.record(line); };
    quorix::QEDITargetInfo_t info;
    simulate([&] {
        ASSERT_TRUE(client.await("run"));
        const loom::InterfaceMap& interfaces = module->debug_map().interfaces();
        auto listed = interfaces.find("ZRK_TQB2_Tessel_Z44_UVO.clk25Mhz");
        ASSERT_NE(listed, interfaces.end());
        auto* divider = static_cast<quorix::QEDI*>(listed->second->findInterface("quorix.QEDI2", 0, nullptr));
        ASSERT_NE(divider, nullptr);
        // This thread is not the simulation's: debug-interface calls go through runnables.
        onSimulationThread([&] {
            EXPECT_EQ(divider->QEDIGetTargetInfo(&info), QEDI_RET_OK);
            EXPECT_EQ(divider->QEDIXfaceAddCallback(&debugger_callback,
                                                    qedi_test::flagsWith({quorix::kFlagModeChange}).data()),
                      QEDI_RET_OK);
        });
        stopAndAwait(1);
        ASSERT_TRUE(client.await("modeChange(0,0)"));
        EXPECT_EQ(exec.run(), QEDI_RET_OK);
        ASSERT_TRUE(client.await("modeChange(1,0)"));
        onSimulationThread(
            [&] { EXPECT_EQ(divider->QEDIXfaceRemoveCallback(&debugger_callback), QEDI_RET_OK); });
    });
    EXPECT_STREQ(info.targetName, "ClockDivider");
    // The factory's version, not the debug interface's feature version.
    EXPECT_STREQ(info.version, zrk_test::kReleaseText);
    EXPECT_EQ(debugger_callback.lines(), (std::vector<std::string>{"modeChange(0,0)", "modeChange(1,0)"}));
}

// A top without activity that records its "terminate" with the client's notifications.
class RecordingTop : public loom::ComponentWithPorts {
public:
    explicit RecordingTop(ExecClient& client) : loom::ComponentWithPorts("top"), client_(client) {
        loom::bindBehaviour<&RecordingTop::terminate>(control_.connector.terminate, this);
        publishSlavePort("$control", &control_);
    }

private:
    void terminate() { client_.record("terminate"); }

    ExecClient& client_;
    loom::LOOMControlProtocol control_;
};

class RecordingFactory : public loom::BasicComponentFactory {
public:
    explicit RecordingFactory(ExecClient& client) : client_(client) {}
    loom::ComponentBase* instantiate(const std::string&, loom::SimulationEngine*,
                                     const loom::Params&) override {
        return new RecordingTop(client_);
    }

private:
    ExecClient& client_;
};

TEST_F(ExecSimulation, TheEndOfTheRunStopsThenKillsBeforeTerminate) {
    simulate(new RecordingFactory(client), [&] {
        ASSERT_TRUE(client.await("run"));
        controller->shutdown();
        ASSERT_TRUE(client.await("kill"));
        FunctionRunnable late([] { ADD_FAILURE() << "ran after the end of the run"; });
        EXPECT_EQ(exec.runRunnable(late), quorix::QEDI_RET_GENERAL_ERROR);
    });
    EXPECT_EQ(executionEvents(client), (std::vector<std::string>{"run", "stop", "kill", "terminate"}));
}

}  // namespace
