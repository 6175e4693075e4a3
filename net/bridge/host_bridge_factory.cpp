/*
 * Describes the host bridge type to the component framework and builds its instances. The
 * parameter table and kTarget feed one static info entry, which the factory adds in its
 * constructor and the bridge uses for its own parameter store, so both work from the same
 * metadata. A factory keeps one parent pointer and passes it to every bridge it makes.
 */
#include "net/bridge/host_bridge_factory.h"

#include <iterator>

#include "debug/core/glr_component_factory.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_target_records.h"
#include "net/bridge/host_bridge_component.h"
#include "net/bridge/host_bridge_qedi.h"

namespace {

constexpr uint32_t kParameterCount = 5;

const quorix::QEDIParameterInfo_t kParameters[] = {
    {0, "interfaceName", quorix::QEDI_PARAM_STRING, "Host Interface", 0, 0, 0, 0, ""},
    {1, "userNetworking", quorix::QEDI_PARAM_BOOL, "Enable user-mode networking", 0, 0, 1, 0, ""},
    {2, "userNetSubnet", quorix::QEDI_PARAM_STRING, "Virtual subnet for user-mode networking", 0, 0, 0, 0,
     "172.20.51.0/24"},
    {3, "userNetPorts", quorix::QEDI_PARAM_STRING, "Listening ports to expose in user-mode networking", 0, 0,
     0, 0, ""},
    {4, "userNetOptions", quorix::QEDI_PARAM_STRING,
     "Control options for UserNet TCP/IP (for internal use only, please do not use)", 0, 0, 0, 0, ""},
};
// The count is also handed out through kTarget and the instance info, so a new row without a
// matching kParameterCount stops the build here.
static_assert(std::size(kParameters) == kParameterCount);

const quorix::QEDITargetInfo_t kTarget(kHostBridgeType, "unreleased", "Host Socket Interface Component",
                                       "Peripheral", kParameterCount);

class HostBridgeComponentFactory : public loom::GLRComponentFactory {
public:
    explicit HostBridgeComponentFactory(loom::Component* parent) : parent_(parent) {
        addInstanceInfo(hostBridgeInstanceInfo(), "");
    }

    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override {
        // A null parent_ is valid: the bridge then registers its debug interface itself.
        return new HostBridgeComponent(name, engine, params, parent_);
    }

private:
    loom::Component* parent_;
};

}  // namespace

const loom::ComponentInstanceInfo& hostBridgeInstanceInfo() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const loom::ComponentInstanceInfo entry = [] {
        loom::ComponentInstanceInfo info;
        info.targetInfo = &kTarget;
        info.parameterCount = kParameterCount;
        info.parameterInfos = kParameters;
        return info;
    }();
    return entry;
}

loom::ComponentFactory* makeHostBridgeComponentFactory(loom::Component* parent) {
    return new HostBridgeComponentFactory(parent);
}

loom::ComponentFactory* makeHostBridgeComponentFactory() {
    return makeHostBridgeComponentFactory(nullptr);
}
