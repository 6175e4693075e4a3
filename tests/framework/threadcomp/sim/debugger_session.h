// A debugger's session with a tree in a simulation under the real export
// layer and controller, one simulation per process: the tree's top module,
// a debugger that hears mode changes on another host thread, and a fixture
// that runs the simulation while the debugger acts.
#pragma once

#include <gtest/gtest.h>
#include <systemc>

#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "debug/core/component_factory.h"
#include "debug/core/qedi.h"
#include "gen/rvx_simcontroller.h"
#include "rvx/framework/rvx_xsm_base.h"
#include "rvx/rvx_layer.h"
#include "tests/debug/qedi/fake_debugger_callback.h"
#include "tests/debug/qedi/register_table_fixture.h"
#include "tests/support/process_clock.h"

namespace sim_test {

using regtest::groupNames;

// The program's top module in small, with a heartbeat that keeps the
// simulation from running out of activity; `started` is kept when the run begins.
class TopModule : public sc_core::sc_module, public rvx::rvx_xsm_base {
public:
    // Takes over `factory`, the factory of the tree's top.
    TopModule(const sc_core::sc_module_name& name, loom::ComponentFactory* factory,
              std::promise<void>& started)
        : sc_core::sc_module(name),
          rvx::rvx_xsm_base(std::string(sc_core::sc_module::name()), factory),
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

// A debugger that hears mode changes, each with the simulated time it came
// at, and waits on another host thread for them.
class ModeDebugger {
public:
    ModeDebugger() {
        callback.onCall = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
            ticks_.push_back(sc_core::sc_time_stamp().value());
        };
    }
    // Waits until `count` mode changes have come; false after a generous guard
    // of the process's time.
    bool await(size_t count) {
        return zrk_test::waitWithin(
            [&] {
                std::lock_guard<std::mutex> lock(mutex_);
                return lines_.size() >= count;
            },
            std::chrono::seconds(60));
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
    std::vector<std::string> lines_;
    std::vector<uint64_t> ticks_;
};

class DebuggerSession : public ::testing::Test {
protected:
    DebuggerSession() { rvx::rvx_initialize("ZRK_TQB2_Tessel_Z44_UVO", controller); }
    ~DebuggerSession() override { delete module; }

    // Runs the simulation of the tree that `factory` makes, under the top
    // module `name`, until `debugger`, acting on another host thread once the
    // run has begun, shuts it down.
    template <class Debugger>
    void simulate(const char* name, loom::ComponentFactory* factory, Debugger debugger) {
        std::promise<void> started;
        module = new TopModule(name, factory, started);
        std::thread acting([&] {
            started.get_future().wait();
            debugger();
            controller->shutdown();
        });
        sc_core::sc_start();
        acting.join();
    }
    // The debug interface that the export layer lists under `key`, or null.
    quorix::QEDI* adapterAt(const std::string& key) {
        auto found = module->debug_map().interfaces().find(key);
        return found == module->debug_map().interfaces().end() ? nullptr
                                                               : dynamic_cast<quorix::QEDI*>(found->second);
    }

    rvx::rvx_simcontroller* controller = rvx::rvx_simcontroller::instance();
    TopModule* module = nullptr;
};

}  // namespace sim_test
