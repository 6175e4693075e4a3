/*
 * Forwards three control behaviours to a component's own port: bindTo() installs the member
 * functions as targets, and each of them calls the connector of the same name in `port`.
 */
#include "framework/generated/generated_control.h"

#include "framework/connect/behaviour_binding.h"

namespace loom {
namespace {

void callGeneratedBehaviourIfBound(SlaveConnector<void()>& behaviour) {
    // Tested on every call, so a behaviour bound to the port after bindTo() is still reached.
    if (behaviour.isUnbound()) return;
    behaviour();
}

}  // namespace

void GeneratedControl::bindTo(LOOMControlProtocol& control) {
    bindBehaviour<&GeneratedControl::interconnect>(control.connector.interconnect, this);
    bindBehaviour<&GeneratedControl::disconnect>(control.connector.disconnect, this);
    bindBehaviour<&GeneratedControl::step>(control.connector.step, this);
}

void GeneratedControl::interconnect() {
    callGeneratedBehaviourIfBound(port.connector.interconnect);
}

void GeneratedControl::disconnect() {
    callGeneratedBehaviourIfBound(port.connector.disconnect);
}

void GeneratedControl::step() {
    callGeneratedBehaviourIfBound(port.connector.step);
}

}  // namespace loom
