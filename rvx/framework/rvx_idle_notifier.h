// Idle time for the component tree: while the simulation is stopped the
// controller notifies its simulation-state callbacks once per stop period,
// and this callback passes each notification on to the tree as the control
// behaviour "idle", on the simulation thread.
//
// Every component whose "$control" implements "idle" gets exactly one call per
// notification. A hand-written or generated component (loom::Component,
// LoomComposerComponent) connects its "$control" to its children's through
// its fan-out, and a call of "idle" reaches every component so connected; so
// the tree falls into connected subtrees, and each gets one call, at its root
// (the top, and every child of a parent of any other kind).
#pragma once

#include "framework/component/component_base.h"
#include "framework/protocol/loom_control_protocol.h"
#include "rvx/rvx_simcontrol_if.h"

#include <memory>
#include <vector>

namespace rvx {

class rvx_idle_notifier : private rvx_simcallback_if {
public:
    // Connects to the "$control" of `top` and of each component that its
    // parent does not reach, then registers with `controller`.
    rvx_idle_notifier(rvx_simcontrol_if& controller, loom::ComponentBase& top);
    // Unregisters; the tree must still exist.
    ~rvx_idle_notifier() override;
    rvx_idle_notifier(const rvx_idle_notifier&) = delete;
    rvx_idle_notifier& operator=(const rvx_idle_notifier&) = delete;

    // Calls "idle" on the tree once, where it is implemented.
    void notify_idle() override;

private:
    void notify_running() override {}
    void notify_stopped() override {}
    void notify_debuggable() override {}
    // Adds a control port for `component` unless `reached`, then visits the children.
    void collect(loom::ComponentBase& component, bool reached);

    rvx_simcontrol_if& controller_;
    std::vector<std::unique_ptr<loom::LOOMControlProtocol>> controls_;
};

}  // namespace rvx
