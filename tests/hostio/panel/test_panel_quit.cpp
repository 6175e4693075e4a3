// Closing the panel's window ends the run under the real export layer and
// controller, while the simulation runs and while a debugger holds it
// stopped: "quit" travels from the panel's "$control" through its generated
// parent's child control port to the export layer, whose answer is the
// controller's shutdown. One simulation per test case.
#include <gtest/gtest.h>

#include <systemc>

#include <atomic>
#include <chrono>
#include <ctime>
#include <iterator>
#include <thread>

#include "framework/clock/clock_factories.h"
#include "framework/composite/leaf_component.h"
#include "framework/composite/leaf_factory.h"
#include "gen/rvx_simcontroller.h"
#include "hostio/panel/tqb2_visualisation.h"
#include "hostio/vis/sdl_visualisation.h"
#include "rvx/framework/rvx_xsm_base.h"
#include "rvx/rvx_layer.h"
#include "tests/support/process_clock.h"

namespace {

using Panel = ZRK_TQB2_Tessel_Z44_UVO_NMS::Component__TQB2_Visualisation;

std::atomic<SDLVisualisation*> g_window{nullptr};

Visualisation* makeWatchedWindow(const char* cpuName, const char* title) {
    auto* window = static_cast<SDLVisualisation*>(createSDLVisualisation(cpuName, title));
    g_window = window;
    return window;
}

// A generated parent of the panel, with a clock on the panel's "clock_50Hz".
class Harness : public loom::LeafComponent {
public:
    static const loom::GeneratedTypeInfo kType;
    static const loom::GeneratedChildRow kChildren[];
    static const loom::GeneratedTypeRow kRow;
    static const loom::LeafDescription kLeaf;

    Harness(const char* name, loom::SimulationEngine* engine, const loom::Params& params)
        : LeafComponent(name, engine, params, kLeaf) {
        loom::ComponentBase* clock = createChild(kChildren[0]);
        loom::ComponentBase* panel = createChild(kChildren[1]);
        clock->findPort("clk_out")->connectTo(panel->findPort("clock_50Hz"));
        applyOwnParameters();
    }
};

const loom::GeneratedTypeInfo Harness::kType = {"PanelHarness", "Test", "A parent of the front panel."};
const loom::GeneratedChildRow Harness::kChildren[] = {
    {"clock", &loom::createMasterClockFactory, nullptr, nullptr, 0},
    {"tqb2_visualisation", &ZRK_TQB2_Tessel_Z44_UVO_NMS::makeTQB2VisualisationFactory, nullptr, nullptr, 0},
};
const loom::GeneratedTypeRow Harness::kRow = {
    &kType, nullptr, 0, kChildren, std::size(kChildren), &loom::constructGenerated<Harness>};
const loom::LeafDescription Harness::kLeaf = {&kRow, {}, nullptr, 0, nullptr, 0, nullptr};

ZRK_GENERATED_FACTORY_CLASS(Harness, Harness::kRow)

class TopModule : public sc_core::sc_module, public rvx::rvx_xsm_base {
public:
    explicit TopModule(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          rvx::rvx_xsm_base(std::string(sc_core::sc_module::name()), new Harness_ComponentFactoryClass) {
        sc_core::sc_spawn([] {
            for (;;) sc_core::wait(10, sc_core::SC_US);
        });
    }
    void before_end_of_elaboration() override { rvx::rvx_xsm_base::before_end_of_elaboration(); }
    void end_of_elaboration() override { rvx::rvx_module_base::end_of_elaboration(); }
    void start_of_simulation() override { rvx::rvx_xsm_base::start_of_simulation(); }
    void end_of_simulation() override { rvx::rvx_module_base::end_of_simulation(); }
};

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Whether condition came true before the process spent 20 s of processor
// time on the way (a running simulation spins meanwhile), or, as a stopped
// one spends little, before 50 s of the process's time passed.
bool waitFor(const std::function<bool()>& condition) {
    const double cpuDeadline = processCpuSeconds() + 20;
    zrk_test::ProcessClock clock;
    while (!condition()) {
        if (processCpuSeconds() > cpuDeadline || clock.seconds() > 50) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void pushClose(SDLVisualisation& window) {
    using PushEvent = int (*)(SDL_Event*);
    auto pushEvent =
        reinterpret_cast<PushEvent>(findLibrarySymbol(window.library().handle(), "SDL_PushEvent"));
    ASSERT_NE(pushEvent, nullptr);
    SDL_Event event{};
    event.window.type = SDL_WINDOWEVENT;
    event.window.windowID = window.library().SDL_GetWindowID(window.window());
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(pushEvent(&event), 1);
}

// Runs the simulation while `driver` acts on another host thread; true when
// the run ended by itself (the controller shut down before the driver's
// own shutdown).
template <class Driver>
bool endedByTheWindow(Driver driver) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Panel::setWindowMaker(&makeWatchedWindow);
    rvx::rvx_simcontroller* controller = rvx::rvx_simcontroller::instance();
    rvx::rvx_initialize("ZRK_TQB2_Tessel_Z44_UVO", controller);
    auto* top = new TopModule("ZRK_TQB2_Tessel_Z44_UVO");
    bool ended = false;
    std::thread acting([&] {
        if (waitFor([] { return g_window.load() != nullptr; })) driver(*controller, *g_window.load());
        ended = waitFor([&] { return controller->state() == rvx::rvx_simcontroller::kShutdown; });
        controller->shutdown();
    });
    sc_core::sc_start();
    acting.join();
    delete top;
    return ended;
}

TEST(PanelQuit, ClosingTheWindowEndsARunningSimulation) {
    EXPECT_TRUE(
        endedByTheWindow([](rvx::rvx_simcontroller&, SDLVisualisation& window) { pushClose(window); }));
}

TEST(PanelQuit, ClosingTheWindowEndsAStoppedSimulation) {
    EXPECT_TRUE(endedByTheWindow([](rvx::rvx_simcontroller& controller, SDLVisualisation& window) {
        controller.stop();
        ASSERT_TRUE(waitFor([&] { return controller.state() == rvx::rvx_simcontroller::kStopped; }));
        pushClose(window);
    }));
}

}  // namespace
