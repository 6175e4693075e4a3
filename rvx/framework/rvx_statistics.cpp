/*
 * Measures host time from the object's construction to the print call and sets it against
 * SystemC's simulated time, so the moment of construction decides what the ratio covers. Cycle
 * counts are not gathered during the run: print fetches them from the top's direct children, so
 * the tree must still be built when it is called.
 */
#include "rvx/framework/rvx_statistics.h"

#include "framework/component/component_with_ports.h"
#include "framework/protocol/timing_protocols.h"
#include "runtime/host_clock.h"

#include <systemc>

#include <iomanip>

namespace rvx {

namespace {

uint64_t host_now_us() {
    uint64_t now = 0;
    glr::readWallClockMicros(now);
    return now;
}

// The cycle count behind a component's "ticks" port, read through a
// short-lived port bound to it.
bool read_ticks(loom::ComponentBase& component, uint64_t& ticks) {
    loom::Port* port = component.lookupPort("ticks");
    if (!port) return false;
    ZRK_TQB2_Tessel_Z44_UVO_NMS::InstructionCount_45 reader;
    if (!port->connectTo(&reader)) return false;
    // A connected port may still have no getValue behind it, so this is tested before the call;
    // when it is unbound, `ticks` keeps its old value.
    const bool bound = !reader.connector.getValue.isUnbound();
    if (bound) ticks = reader.connector.getValue();
    // The reader is a local object, so the connection is undone on both outcomes before it goes
    // out of scope.
    port->disconnectFrom(&reader);
    return bound;
}

}  // namespace

rvx_statistics::rvx_statistics() : host_start_us_(host_now_us()) {}

void rvx_statistics::print(std::ostream& out, loom::ComponentBase* top) const {
    const double host_seconds = static_cast<double>(host_now_us() - host_start_us_) / 1e6;
    const double simulated_seconds = sc_core::sc_time_stamp().to_seconds();
    const auto flags = out.flags();
    out << "Statistics:\n" << std::setprecision(6);
    out << "  host time:       " << host_seconds << " s\n";
    out << "  simulated time:  " << simulated_seconds << " s\n";
    // Simulating 0.5 s in 2 s of host time prints 0.25; a host time of zero prints 0 instead of
    // dividing by it.
    out << "  simulated seconds per host second: "
        << (host_seconds > 0 ? simulated_seconds / host_seconds : 0.0) << "\n";
    // A null top, or one that is not a ComponentWithPorts, gives null here and the cycle counts
    // are left out.
    auto* composite = dynamic_cast<loom::ComponentWithPorts*>(top);
    if (composite) {
        for (loom::ComponentBase* child : composite->children().list()) {
            uint64_t ticks = 0;
            if (child && read_ticks(*child, ticks))
                out << "  " << child->getHierarchicalName() << ".ticks: " << ticks << "\n";
        }
    }
    out.flags(flags);
    out.flush();
}

}  // namespace rvx
