// The thread components' debug adapters in a simulation under the real export
// layer and controller: a test parent holding a ClockTimerThread is the top.
// Its tree's adapters, made in "configure", reach the export layer's map of
// debug interfaces, answer a debugger on another host thread while the
// simulation runs, and are deleted by "terminate" when the simulation ends.
#include <gtest/gtest.h>
#include <systemc>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "debug/core/basic_component_factory.h"
#include "framework/threadcomp/generated_component.h"
#include "framework/threadcomp/generated_factories.h"
#include "gen/rvx_simcontroller.h"
#include "rvx/framework/rvx_cycle_step.h"
#include "rvx/framework/rvx_xsm_base.h"
#include "rvx/rvx_layer.h"
#include "tests/debug/qedi/fake_debugger_callback.h"
#include "tests/framework/component/adapter_maker_fixture.h"

namespace {

using setup_test::TestAdapter;
namespace gen = ZRK_TQB2_Tessel_Z44_UVO_NMS;

const loom::GeneratedTypeInfo kParentType = {"ThreadParent", "Test", "Holds a ClockTimerThread."};

class ThreadParent : public loom::GeneratedComponent {
public:
    ThreadParent(const std::string& name, loom::SimulationEngine* engine, const loom::Params& params)
        : GeneratedComponent(name.c_str(), engine, params, kParentType) {
        createChild(gen::new_ClockTimerThread_ComponentFactory(), "clock");
    }
};

class ThreadParentFactory : public loom::BasicComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override {
        return new ThreadParent(name, engine, params);
    }
};

// The program's top module in small, with a heartbeat that keeps the
// simulation from running out of activity; `started` is kept when the run begins.
class TopModule : public sc_core::sc_module, public rvx::rvx_xsm_base {
public:
    TopModule(const sc_core::sc_module_name& name, std::promise<void>& started)
        : sc_core::sc_module(name),
          rvx::rvx_xsm_base(std::string(sc_core::sc_module::name()), new ThreadParentFactory),
          started_(started) {
        sc_core::sc_spawn([] {
            for (;;) sc_core::wait(1, sc_core::SC_US);
        });
    }
    void before_end_of_elaboration() override { rvx::rvx_xsm_base::before_end_of_elaboration(); }
    void end_of_elaboration() override { rvx::rvx_module_base::end_of_elaboration(); }
    void start_of_simulation() override {
        rvx::rvx_xsm_base::start_of_simulation();
        started_.set_value();
    }
    void end_of_simulation() override { rvx::rvx_module_base::end_of_simulation(); }

private:
    std::promise<void>& started_;
};

std::vector<std::string> groupNames(quorix::QEDI& adapter) {
    quorix::QEDIRegisterGroup_t groups[8];
    uint32_t count = 0;
    EXPECT_EQ(adapter.QEDIGetRegisterGroups(0, 8, &count, groups), quorix::QEDI_RET_OK);
    std::vector<std::string> names;
    for (uint32_t g = 0; g < count; ++g) names.emplace_back(groups[g].name);
    return names;
}

// A debugger that hears mode changes, each with the simulated time it came
// at, and waits on another host thread for them.
class ModeDebugger {
public:
    ModeDebugger() {
        callback.onCall = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
            ticks_.push_back(sc_core::sc_time_stamp().value());
            changed_.notify_all();
        };
    }
    // Waits until `count` mode changes have come; false after a generous guard time.
    bool await(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return lines_.size() >= count; });
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    uint64_t ticksAt(size_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        return ticks_.at(index);
    }

    qedi_test::FakeDebuggerCallback callback;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::vector<uint64_t> ticks_;
};

class ThreadAdaptersSimulation : public ::testing::Test {
protected:
    ThreadAdaptersSimulation() { rvx::rvx_initialize("ZRK_TQB2_Tessel_Z44_UVO", controller); }

    // Runs the simulation until `debugger`, acting on another host thread, shuts it down.
    template <class Debugger>
    void simulate(Debugger debugger) {
        std::promise<void> started;
        module = new TopModule("ThreadParent", started);
        std::thread acting([&] {
            started.get_future().wait();
            debugger();
            controller->shutdown();
        });
        sc_core::sc_start();
        acting.join();
        delete module;
        module = nullptr;
    }
    TestAdapter* adapterAt(const std::string& key) {
        auto found = module->debug_map().interfaces().find(key);
        return found == module->debug_map().interfaces().end() ? nullptr
                                                               : dynamic_cast<TestAdapter*>(found->second);
    }

    setup_test::ScopedTestAdapterMaker maker;
    rvx::rvx_simcontroller* controller = rvx::rvx_simcontroller::instance();
    TopModule* module = nullptr;
};

TEST_F(ThreadAdaptersSimulation, EveryThreadComponentsAdapterServesADebuggerUntilTerminate) {
    const int before = TestAdapter::alive;
    std::set<std::string> types;
    simulate([&] {
        for (const auto& [key, iface] : module->debug_map().interfaces()) {
            auto* adapter = dynamic_cast<TestAdapter*>(iface);
            ASSERT_NE(adapter, nullptr) << key;
            types.insert(adapter->typeName);
            quorix::QEDIRegisterInfo_t etfr;
            uint32_t count = 0;
            EXPECT_EQ(adapter->QEDIGetRegisterMap(0, 0, 1, &count, &etfr), quorix::QEDI_RET_OK) << key;
            EXPECT_STREQ(etfr.name, "ETFR") << key;
            EXPECT_EQ(etfr.registerId, 0u) << key;
            uint32_t mode = 9;
            EXPECT_EQ(adapter->QEDIExecQueryMode(&mode), quorix::QEDI_RET_OK) << key;
        }
        EXPECT_EQ(TestAdapter::alive, before + 5);

        TestAdapter* timer = adapterAt("ThreadParent.clock.timer");
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->typeName, "ClockTimerThread64");
        EXPECT_EQ(groupNames(*timer),
                  (std::vector<std::string>{"ExtendedTargetFeatureRegisterGroup",
                                            "thread.ExtendedTargetFeatureRegisterGroup",
                                            "thread_event.ExtendedTargetFeatureRegisterGroup"}));
    });
    EXPECT_EQ(types, (std::set<std::string>{"ThreadParent", "ClockTimerThread", "ClockTimerThread64",
                                            "SchedulerThread", "SchedulerThreadEvent"}));
    EXPECT_EQ(TestAdapter::alive, before);
}

TEST_F(ThreadAdaptersSimulation, ADebuggersRunStopStepAndResetActOnTheSimulation) {
    // 100 processor cycles in ticks of one picosecond.
    const uint64_t kStepTicks = 100 * static_cast<uint64_t>(1e12 / rvx::kProcessorClockHz);
    ModeDebugger debugger;
    simulate([&] {
        TestAdapter* clock = adapterAt("ThreadParent.clock");
        ASSERT_NE(clock, nullptr);
        ASSERT_EQ(clock->QEDIXfaceAddCallback(&debugger.callback,
                                              qedi_test::flagsWith({quorix::kFlagModeChange}).data()),
                  quorix::QEDI_RET_OK);
        EXPECT_EQ(clock->QEDIExecRun(), quorix::QEDI_RET_TARGET_BUSY);
        EXPECT_EQ(clock->QEDIExecHalt(), quorix::QEDI_RET_OK);
        ASSERT_TRUE(debugger.await(1));
        EXPECT_EQ(clock->QEDIExecSingleStep(100, true, false), quorix::QEDI_RET_OK);
        ASSERT_TRUE(debugger.await(3));
        EXPECT_EQ(debugger.ticksAt(2) - debugger.ticksAt(1), kStepTicks);
        EXPECT_EQ(clock->QEDIExecResetTarget(0), quorix::QEDI_RET_OK);
        ASSERT_TRUE(debugger.await(4));
        EXPECT_EQ(clock->QEDIExecRun(), quorix::QEDI_RET_OK);
        ASSERT_TRUE(debugger.await(5));
        uint32_t mode = 0;
        EXPECT_EQ(clock->QEDIExecQueryMode(&mode), quorix::QEDI_RET_OK);
        EXPECT_EQ(mode, 1u);
    });
    std::vector<std::string> heard = debugger.lines();
    heard.resize(5);
    EXPECT_EQ(heard, (std::vector<std::string>{"modeChange(0,0)", "modeChange(1,0)", "modeChange(0,0)",
                                               "modeChange(5,0)", "modeChange(1,0)"}));
}

}  // namespace
