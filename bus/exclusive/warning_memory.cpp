/*
 * Joins the access rules of a warning memory to the simulation framework. Construction reads the
 * parameters into settings once, creates a bus slave child, and connects the outer bus port to the
 * child and the child's device port back to this component, so that a bus access arrives as a call
 * of read or write. Those two hand the settings and a sink for warning texts to the free access
 * functions and return their result. The factory supplies the parameter description and the
 * instances.
 */
#include "bus/exclusive/warning_memory.h"

#include "bus/protocol/subcomponent_name.h"
#include "bus/slave/bus_slave.h"
#include "bus/slave/bus_slave_factory.h"
#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/property/property_defaults.h"
#include "framework/property/property_ref.h"

namespace WarningMemory_NS {

namespace {

class WarningMemoryTargetInfo : public BasicTargetInfo {
public:
    void describe() override {
        setInfo("WarningMemory", "WarningMemory", nullptr);
        // The numbers after the name are minimum, maximum and default, as the description text
        // with its 0-4 and DEFAULT==2 shows.
        addIntParameter("diagnostics", 0, 4, 2, false,
                        "Diagnostics 0-4 (0:FATAL 1:ERROR 2:WARNING 3:INFO 4:DEBUG - DEFAULT==2)");
        addBoolParameter("warn_on_reads", true, false, "Generate Warn on reads");
        addBoolParameter("warn_on_writes", true, false, "Generate Warn on writes");
        addBoolParameter("abort_on_reads", false, false, "Generate Abort on reads");
        addBoolParameter("abort_on_writes", false, false, "Generate Abort on writes");
        addIntParameter("read_data", 0, -1, 0, false, "Data to return on reads, if not aborting");
        addStringParameter("warning", "Invalid access", false, "Warning string");
    }
};

// Runs in the constructor's initialiser list, so the settings are complete before any port is
// connected. The boolean fallbacks equal the defaults declared in describe(), so the two places
// must change together.
WarningMemorySettings readSettings(const loom::Params& params) {
    WarningMemorySettings s;
    s.warnOnReads = loom::getPropertyBoolOr(params, "warn_on_reads", true);
    s.warnOnWrites = loom::getPropertyBoolOr(params, "warn_on_writes", true);
    s.abortOnReads = loom::getPropertyBoolOr(params, "abort_on_reads", false);
    s.abortOnWrites = loom::getPropertyBoolOr(params, "abort_on_writes", false);
    // The result of the lookup is not tested; if the call leaves the variable alone, reads return
    // zeros.
    unsigned long readData = 0;
    loom::getPropertyULong(loom::PropertyRef(params, "read_data"), readData);
    s.readData = readData;
    s.warning = loom::getPropertyString(params, "warning", "");
    return s;
}

}  // namespace

WarningMemory::WarningMemory(const std::string& name, loom::SimulationEngine* context,
                             const loom::Params& params)
    : loom::Component(name, context), settings_(readSettings(params)) {
    publishPeerPort("qfxbus", &qfxbus_);
    qfx::BusSlave* slave = qfx::createBusSlave(qfx::makeSubcomponentName(*this, "qfxbusslave"), context,
                                               kSlaveBytes, kSlaveWidthCode);
    addChildComponent(slave);
    qfxbus_.connectTo(&slave->busPort());
    slave->devicePort().connectTo(&device_);
    auto& device = device_.connector;
    // Debug accesses share the handlers of the normal ones, so a debug read or write also warns
    // and aborts as the settings say.
    loom::bindBehaviour<&WarningMemory::read>(device.read, this);
    loom::bindBehaviour<&WarningMemory::read>(device.debugRead, this);
    loom::bindBehaviour<&WarningMemory::write>(device.write, this);
    loom::bindBehaviour<&WarningMemory::write>(device.debugWrite, this);
}

WarningMemory::~WarningMemory() = default;

qfx::Tx_Result WarningMemory::read(qfx::ReadTransaction tx) {
    // The access function calls the sink before it returns and keeps no copy, so capturing this is
    // enough.
    return warningMemoryRead(settings_, tx, [this](const std::string& text) { warn(text); });
}

qfx::Tx_Result WarningMemory::write(qfx::WriteTransaction tx) {
    return warningMemoryWrite(settings_, tx, [this](const std::string& text) { warn(text); });
}

void WarningMemory::warn(const std::string& text) {
    sendMessage(text, loom::kSeverityWarning);
}

BasicTargetInfo& WarningMemory_Factory::bti() {
    // Built on the first call; the language guards a function-local static against two threads
    // making it at once.
    static WarningMemoryTargetInfo info;
    return info;
}

loom::ComponentBase* WarningMemory_Factory::instantiate(const std::string& name,
                                                        loom::SimulationEngine* context,
                                                        const loom::Params& params) {
    // Nothing here keeps the pointer, so ownership passes to the caller.
    return new WarningMemory(name, context, params);
}

loom::GLRComponentFactory* createWarningMemoryFactory() {
    auto* factory = new WarningMemory_Factory;
    factory->addInstanceInfo(WarningMemory_Factory::bti().getFactoryEntry(), "");
    return factory;
}

}  // namespace WarningMemory_NS
