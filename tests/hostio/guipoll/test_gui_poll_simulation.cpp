// The GUI poller in a simulation under the real export layer and controller:
// a window's "gui_callback" paced in real time while the simulation runs,
// and through the export layer's idle notifications while a foreign thread
// holds it stopped. One simulation per test case.
#include "hostio/guipoll/gui_poll.h"

#include <gtest/gtest.h>

#include <systemc>

#include <atomic>
#include <chrono>
#include <thread>

#include "debug/core/basic_component_factory.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/device_protocols.h"
#include "gen/rvx_simcontroller.h"
#include "rvx/framework/rvx_xsm_base.h"
#include "rvx/rvx_layer.h"
#include "tests/support/process_clock.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> g_guiCalls{0};
std::atomic<int> g_idleCalls{0};

// A window with the poller as its sub-instance "idler"; it counts its poll
// callbacks and the idle notifications it gets itself.
class Panel : public loom::Component {
public:
    Panel(const std::string& name, loom::SimulationEngine* engine) : loom::Component(name, engine) {
        auto* idler = new GUIPoll(getHierarchicalName() + ":idler", engine, {{"delay_ms", "50"}});
        addChildComponent(idler);
        idler->findPort("gui_callback")->connectTo(&window_);
        loom::bindBehaviour<&Panel::guiCallback>(window_.connector.gui_callback, this);
        loom::bindBehaviour<&Panel::idle>(controlPort().connector.idle, this);
    }

private:
    void guiCallback() { ++g_guiCalls; }
    void idle() { ++g_idleCalls; }

    ZRK_TQB2_Tessel_Z44_UVO_NMS::GUIPollCallback_45 window_;
};

class PanelFactory : public loom::BasicComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params&) override {
        return new Panel(name, engine);
    }
};

// The program's top module in small, with a heartbeat that keeps the
// simulation busy.
class TopModule : public sc_core::sc_module, public rvx::rvx_xsm_base {
public:
    explicit TopModule(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          rvx::rvx_xsm_base(std::string(sc_core::sc_module::name()), new PanelFactory) {
        sc_core::sc_spawn([] {
            for (;;) sc_core::wait(10, sc_core::SC_US);
        });
    }
    void before_end_of_elaboration() override { rvx::rvx_xsm_base::before_end_of_elaboration(); }
    void end_of_elaboration() override { rvx::rvx_module_base::end_of_elaboration(); }
    void start_of_simulation() override { rvx::rvx_xsm_base::start_of_simulation(); }
    void end_of_simulation() override { rvx::rvx_module_base::end_of_simulation(); }
};

// Runs the simulation until `driver`, on another host thread, returns; then
// shuts the controller down.
template <class Driver>
void simulate(Driver driver) {
    rvx::rvx_simcontroller* controller = rvx::rvx_simcontroller::instance();
    rvx::rvx_initialize("ZRK_TQB2_Tessel_Z44_UVO", controller);
    auto* top = new TopModule("ZRK_TQB2_Tessel_Z44_UVO");
    std::thread acting([&] {
        driver(*controller);
        controller->shutdown();
    });
    sc_core::sc_start();
    acting.join();
    delete top;
}

// Calls of "gui_callback" and idle notifications until the window has been
// called `calls` times (or 10 s of the process's time have passed), and the
// seconds that took of the wall clock and of the process's.
struct Rates {
    int guiCalls = 0;
    int idleCalls = 0;
    double wallSeconds = 0;
    double processSeconds = 0;
};

// The calls and their times as the wait sees the count reach calls (more
// where the waiting thread was held off past a period).
Rates countCalls(int calls) {
    const int gui = g_guiCalls;
    const int idle = g_idleCalls;
    const auto wall = Clock::now();
    zrk_test::ProcessClock clock;
    Rates seen;
    zrk_test::waitWithin(
        clock,
        [&] {
            seen = {g_guiCalls - gui, g_idleCalls - idle,
                    std::chrono::duration<double>(Clock::now() - wall).count(), clock.seconds()};
            return seen.guiCalls >= calls;
        },
        std::chrono::seconds(10));
    return seen;
}

// A period of 50 ms gives 20 calls a second. The wall clock paces the calls,
// so a loaded machine makes fewer of them a wall second, never more: the
// most leaves no room for a call per idle notification (one every 20 ms).
// The fewest are counted a second of the process's time, which a loaded
// machine stretches as it delays the poller.
constexpr int kCalls = 20;
constexpr double kMostCallsPerSecond = 23;
constexpr double kFewestCallsPerSecond = 8;

TEST(GUIPollSimulation, WhileRunningTheWindowIsCalledAboutTwentyTimesASecond) {
    Rates running;
    simulate([&](rvx::rvx_simcontrol_if&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        running = countCalls(kCalls);
    });
    EXPECT_GE(running.guiCalls, kCalls);
    EXPECT_LE(running.guiCalls / running.wallSeconds, kMostCallsPerSecond);
    EXPECT_GE(running.guiCalls / running.processSeconds, kFewestCallsPerSecond);
    EXPECT_EQ(running.idleCalls, 0);
}

TEST(GUIPollSimulation, WhileStoppedIdleNotificationsCallTheWindowOncePerPeriod) {
    Rates stopped;
    simulate([&](rvx::rvx_simcontrol_if& controller) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        controller.stop();
        zrk_test::waitWithin([] { return g_idleCalls != 0; }, std::chrono::seconds(10));
        stopped = countCalls(kCalls);
    });
    EXPECT_GE(stopped.guiCalls, kCalls);
    EXPECT_LE(stopped.guiCalls / stopped.wallSeconds, kMostCallsPerSecond);
    EXPECT_GE(stopped.guiCalls / stopped.processSeconds, kFewestCallsPerSecond);
    EXPECT_GE(stopped.idleCalls, stopped.guiCalls - 1) << "the window is called only on idle notifications";
}

}  // namespace
