/*
 * Gives a debugger a text view of the bridge's user-mode ports. The constructor fills the feature
 * texts from the factory's target info, setUpRegisters declares the register, and a read asks the
 * component afresh, so no copy of the text is kept here.
 */
#include "net/bridge/host_bridge_qedi.h"

#include <string>

#include "debug/core/text_field.h"
#include "net/bridge/host_bridge_component.h"
#include "net/bridge/host_bridge_factory.h"
#include "net/bridge/vep_backend.h"

namespace {

constexpr uint32_t kActualPortsNumber = 0;
// Debuggers may read it, never write it.
constexpr uint32_t kReadOnly = 1;

}  // namespace

HostBridgeComponentQEDI::HostBridgeComponentQEDI(HostBridgeComponent& component,
                                                 loom::SimulationContext* context)
    : QEDIInterface(component.getName(), context), component_(component) {
    // The type's name and version text as its factory publishes them.
    const quorix::QEDITargetInfo_t& target = *hostBridgeInstanceInfo().targetInfo;
    copyToField1024(targetFeatures.featureName, target.targetName);
    copyToField1024(targetFeatures.featureVersion, target.version);
}

void HostBridgeComponentQEDI::setUpRegisters() {
    beginRegisterGroup("Default", {}, {}, 0);
    addStringRegister("actualUserNetPorts", kActualPortsNumber, 0,
                      "Listening ports exposed in user-mode networking.", kReadOnly, 0, 0);
}

// The id is ignored, which holds only while a single register is declared; a second one would need
// a branch on its number, with kActualPortsNumber leading to this text.
AccessFuncResult HostBridgeComponentQEDI::registerReadAccess(uint32_t, uint8_t* outBytes, bool) {
    std::string text = "Only valid for user-mode networking";
    if (component_.userNetworking()) {
        const VEPBackend* backend = component_.backend();
        text = backend != nullptr ? backend->actualPorts() : std::string();
    }
    copyStringRegisterText(text, outBytes);
    return 0;
}
