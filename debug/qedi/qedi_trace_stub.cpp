/*
 * Registers a debug interface with its owner component on construction and removes it on
 * destruction, so the owner must outlive the stub. installTraceStubMaker hands the factory
 * function to the framework, which can then make stubs without knowing this class.
 */
#include "debug/qedi/qedi_trace_stub.h"

#include "debug/core/text_field.h"
#include "framework/component/component.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/sched/simulation_engine.h"

namespace glr {

QEDITraceStub::QEDITraceStub(const std::string& instanceName, loom::ComponentBase* systemComponent,
                             loom::Component& owner, const char* typeName, const char* version)
    : QEDIBase(instanceName, systemComponent), owner_(owner) {
    copyToField1024(targetFeatures.featureName, typeName);
    copyToField1024(targetFeatures.featureVersion, version);
    owner.registerInterface("", static_cast<quorix::QEDI*>(this));
    // A binding that is already there stays in place; only an unbound port gets the component's
    // own populateQEDIMap.
    auto& populate = owner.controlPort().connector.populateQEDIMap;
    if (populate.isUnbound()) loom::bindBehaviour<&loom::Component::populateQEDIMap>(populate, &owner);
}

QEDITraceStub::~QEDITraceStub() {
    // Must be the name used in the constructor. This runs before the base classes are destroyed,
    // so the owner drops its entry while the object is still whole.
    owner_.unregisterInterface("");
}

namespace {

std::unique_ptr<TraceStubHandle> makeQEDITraceStub(const std::string& instanceName,
                                                   loom::SimulationEngine* context, loom::Component& owner,
                                                   const char* typeName, const char* version) {
    return std::make_unique<QEDITraceStub>(instanceName, loom::systemComponentOf(context), owner, typeName,
                                           version);
}

}  // namespace

void installTraceStubMaker() {
    setTraceStubMaker(&makeQEDITraceStub);
}

}  // namespace glr
