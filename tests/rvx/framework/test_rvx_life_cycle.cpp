// The order in which the export layer drives the tree's "$control" through
// the SystemC phases of the program's top module.
#include "rvx/framework/rvx_xsm_base.h"

#include "debug/core/basic_component_factory.h"
#include "framework/component/component_with_ports.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/loom_control_protocol.h"

#include <gtest/gtest.h>
#include <systemc>

#include <string>
#include <vector>

namespace {

// Global because the recording component is created inside the export layer through the factory,
// and the record is read only after the top module has been deleted.
std::vector<std::string> g_calls;

// A top component that records every life-cycle call it receives.
class RecordingTop : public loom::ComponentWithPorts {
public:
    // Binds the six behaviours before publishing the port, so whoever finds "$control" finds them
    // in place.
    RecordingTop() : loom::ComponentWithPorts("top") {
        auto& c = control_.connector;
        loom::bindBehaviour<&RecordingTop::configure>(c.configure, this);
        loom::bindBehaviour<&RecordingTop::init>(c.init, this);
        loom::bindBehaviour<&RecordingTop::interconnect>(c.interconnect, this);
        loom::bindBehaviour<&RecordingTop::reset>(c.reset, this);
        loom::bindBehaviour<&RecordingTop::populate>(c.populateQEDIMap, this);
        loom::bindBehaviour<&RecordingTop::terminate>(c.terminate, this);
        publishSlavePort("$control", &control_);
    }

private:
    // The handlers ignore their arguments: only the order and number of calls matter.
    void configure(const loom::Params&) { g_calls.push_back("configure"); }
    void init() { g_calls.push_back("init"); }
    void interconnect() { g_calls.push_back("interconnect"); }
    void reset(int) { g_calls.push_back("reset"); }
    void populate(loom::InterfaceMap&, const std::string&) { g_calls.push_back("populateQEDIMap"); }
    void terminate() { g_calls.push_back("terminate"); }

    loom::LOOMControlProtocol control_;
};

// Returns the recording component whatever name and parameters are asked for.
class RecordingFactory : public loom::BasicComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string&, loom::SimulationEngine*,
                                     const loom::Params&) override {
        return new RecordingTop;
    }
};

// The program's top module in small: each phase forwarded as the program does.
class TopModule : public sc_core::sc_module, public rvx::rvx_xsm_base {
public:
    // sc_module is the first base and already constructed here, so its name can be passed to the
    // second.
    explicit TopModule(const sc_core::sc_module_name& name)
        : sc_core::sc_module(name),
          rvx::rvx_xsm_base(std::string(sc_core::sc_module::name()), new RecordingFactory) {}
    // The kernel calls these hooks on sc_module only, so the export layer learns of a phase just
    // through this forwarding. The qualified names are needed: an unqualified call would call the
    // override itself again.
    void before_end_of_elaboration() override { rvx::rvx_xsm_base::before_end_of_elaboration(); }
    void end_of_elaboration() override { rvx::rvx_module_base::end_of_elaboration(); }
    void start_of_simulation() override { rvx::rvx_xsm_base::start_of_simulation(); }
    void end_of_simulation() override { rvx::rvx_module_base::end_of_simulation(); }
};

// SystemC elaborates once per process, so no further module could be built here after sc_start().
TEST(RvxLifeCycle, ControlCallsFollowTheSystemCPhases) {
    auto* top = new TopModule("top");
    // The first start runs elaboration and the start-of-simulation hooks before any time passes.
    sc_core::sc_start(sc_core::sc_time(1, sc_core::SC_NS));
    // Ends the simulation, which brings the end_of_simulation() hook; deleting the module without
    // it would skip that phase.
    sc_core::sc_stop();
    delete top;
    // Compares the whole list, so a repeated or additional call fails as well as a wrong order.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"configure", "init", "interconnect", "populateQEDIMap",
                                                 "reset", "terminate"}));
}

}  // namespace
