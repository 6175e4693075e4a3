#include "debug/qedi/qedi_base.h"

#include "debug/qedi/qedi_parameter_store.h"
#include "debug/qedi/sqedi.h"

namespace loom {

QEDIBase::QEDIBase(const std::string& name, ComponentBase* systemComponent)
    : instanceName(name), interfaces(name.c_str()) {
    targetFeatures.pcRegisterId = 0xFFFFFFFFu;
    targetFeatures.extendedTargetFeatureRegisterId = 0xFFFFFFFFu;
    interfaces.registerInterface("quorix.CAInterface", 0, &interfaces);
    interfaces.registerInterface("quorix.CAInterfaceRegistry", 0, &interfaces);
    callbacks.setOwner(this);
    connectExecutionPorts(systemComponent);
    sqedi = std::make_unique<SQEDI>(this);
    trace.setDebugInterface(this);
    interfaces.registerInterface("quorix.CAInterface", 0, this);
    interfaces.registerInterface("quorix.QEDI2", 0, this);
    interfaces.registerInterface("ComponentTraceInterface1", 2, &trace);
    interfaces.registerInterface("loom.ComponentTrace", 0, &trace);
    interfaces.registerInterface("quorix.SQEDI2", 0, sqedi.get());
}

QEDIBase::~QEDIBase() = default;

quorix::CAInterface* QEDIBase::findInterface(const char* name, uint32_t minRevision, uint32_t* revision) {
    return interfaces.findInterface(name, minRevision, revision);
}

void QEDIBase::connectExecutionPorts(ComponentBase*) {}

}  // namespace loom
