/*
 * Passes the controller's idle callback on to the component tree. Construction walks the tree once
 * and keeps a connected port for the components whose "$control" is not already reached through
 * their parent; each idle callback then goes through that list. The tree must be complete by then,
 * as it is not walked again.
 */
#include "rvx/framework/rvx_idle_notifier.h"

#include "framework/component/component.h"
#include "framework/component/component_with_ports.h"
#include "framework/component/loom_composer_component.h"
#include "framework/port/port.h"

namespace rvx {

namespace {

// The child list of either component base, or null.
const loom::ChildComponents* children_of(loom::ComponentBase& component) {
    if (auto* handWritten = dynamic_cast<loom::Component*>(&component)) return &handWritten->children();
    if (auto* generated = dynamic_cast<loom::ComponentWithPorts*>(&component)) return &generated->children();
    return nullptr;
}

// Whether the component's "$control" is connected on to its children's, as
// both component bases do: a call to it reaches them too.
bool passes_control_on(loom::ComponentBase& component) {
    return dynamic_cast<loom::Component*>(&component) || dynamic_cast<LoomComposerComponent*>(&component);
}

}  // namespace

rvx_idle_notifier::rvx_idle_notifier(rvx_simcontrol_if& controller, loom::ComponentBase& top)
    : controller_(controller) {
    // The top has no parent to forward to it, so it starts as not reached. Collecting comes before
    // registration, so a callback finds the list complete.
    collect(top, false);
    controller_.add_callback(this);
}

rvx_idle_notifier::~rvx_idle_notifier() {
    controller_.remove_callback(this);
}

void rvx_idle_notifier::collect(loom::ComponentBase& component, bool reached) {
    if (!reached) {
        if (loom::Port* control = component.lookupPort("$control")) {
            auto port = std::make_unique<loom::LOOMControlProtocol>();
            if (port->connectTo(control)) controls_.push_back(std::move(port));
        }
    }
    // Decided for each component, reached or not. Children of a forwarding component get no port
    // of their own, which would raise idle twice; below one that does not forward, each child with
    // a control port needs its own.
    const bool forwards = passes_control_on(component);
    if (const loom::ChildComponents* children = children_of(component)) {
        for (loom::ComponentBase* child : children->list())
            if (child) collect(*child, forwards);
    }
}

void rvx_idle_notifier::notify_idle() {
    for (const auto& control : controls_) {
        auto& idle = control->connector.idle;
        if (!idle.isUnbound()) idle();
    }
}

}  // namespace rvx
