/*
 * Wires a master clock through a divider into the DMA controller, then runs the controls' init and
 * reset. The whole graph lives in one static object, so callers of controller() share the same
 * instance and whatever state earlier benchmarks left in it.
 */
#include "bench/dma/dma_elaboration.h"

#include <memory>

#include "dma/controller/uvo_dmac_factory.h"
#include "bench/simulation/simulation_engine.h"
#include "framework/clock/clock_divider.h"
#include "framework/clock/master_clock.h"
#include "framework/protocol/loom_control_protocol.h"

// SystemC expects the program to define this entry point; the model is built in Elaboration
// instead.
extern "C" int sc_main(int, char**) {
    return 0;
}

namespace bench_dma {

namespace {

constexpr uint64_t kClockHz = 25000000;

struct Elaboration {
    Elaboration() {
        loom::SimulationEngine* engine = bench::simulationEngine("bench_dma");
        master.reset(loom::createMasterClock("bench_dma.master_clock", engine));
        divider = std::make_unique<loom::ClockDivider>("bench_dma.clock", engine, kClockHz, 1);
        loom::ComponentFactory* factory = create_uvo_dmac_factory();
        // The copy benchmark's configuration: a 64-bit bus and a 16-deep FIFO on channel 0.
        dmac.reset(factory->instantiate("bench_dma.dmac", engine,
                                        {{"DATA_WIDTH", "64"}, {"CH_0_FIFO_DEPTH", "16"}}));
        factory->release();
        master->findPort("clk_out")->connectTo(divider->findPort("clk_in"));
        divider->findPort("clk_out")->connectTo(dmac->findPort("clk_in"));
        // The casts give the braced list one element type; its order is also the init and reset
        // order.
        for (loom::ComponentBase* component :
             {static_cast<loom::ComponentBase*>(master.get()),
              static_cast<loom::ComponentBase*>(divider.get()), dmac.get()}) {
            // Held by pointer, so growth of the vector does not move a protocol that is already
            // connected.
            controls.push_back(std::make_unique<loom::LOOMControlProtocol>());
            controls.back()->connectTo(component->findPort("$control"));
        }
        // As a parent starts its children: each behaviour only where the
        // child binds it (the clocks bind no "init").
        for (const auto& control : controls)
            if (!control->connector.init.isUnbound()) control->connector.init();
        // A separate loop, so every init has finished before the first reset.
        for (const auto& control : controls)
            if (!control->connector.reset.isUnbound()) control->connector.reset(0);
    }

    std::unique_ptr<loom::MasterClock> master;
    std::unique_ptr<loom::ClockDivider> divider;
    std::unique_ptr<loom::ComponentBase> dmac;
    // Declared last and so destroyed first, while the components still exist.
    std::vector<std::unique_ptr<loom::LOOMControlProtocol>> controls;
};

}  // namespace

uvo_dmac& controller() {
    static Elaboration elaboration;
    // Throws std::bad_cast if the factory's component is not a uvo_dmac.
    return dynamic_cast<uvo_dmac&>(*elaboration.dmac);
}

}  // namespace bench_dma
