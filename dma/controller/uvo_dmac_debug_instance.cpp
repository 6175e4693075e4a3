// The controller's debug-and-trace instance "component.<hierarchical name>":
// the factory's target information as its properties and the controller's
// trace sources as its event sources.
#include <cstdint>
#include <utility>

#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_factory.h"
#include "dma/controller/uvo_dmac_qedi.h"
#include "framework/component/ca_opal_interface.h"
#include "framework/trace/component_trace.h"
#include "opal/core/opal_value.h"
#include "opal/instance/opal_instance.h"

using opal::r0main::OpalInstance;
using opal::r0main::OpalValue;

loom::ComponentTrace* uvo_dmac::traceRegistry() const {
    uint32_t revision = 0;
    return dynamic_cast<loom::ComponentTrace*>(qedi_->findInterface("loom.ComponentTrace", 0, &revision));
}

void uvo_dmac::registerDebugInstance() {
    opal::r0main::OpalConnectionInterface* connection = loom::getOpalInterface(context_);
    if (connection == nullptr) return;
    debugInstance_ = std::make_unique<OpalInstance>(connection, "component." + getHierarchicalName(),
                                                    OpalInstance::FLAG_THROW_ON_ERROR);
    const quorix::QEDITargetInfo_t& info = *uvo_dmacComponentFactory::bti().getTargetInfo();
    const std::pair<const char*, const char*> properties[] = {
        {"componentName", info.targetName},
        {"componentType", info.classification},
        {"version", info.version},
        {"description", info.description},
    };
    for (const auto& [name, text] : properties)
        debugInstance_->properties[name] = OpalValue::fromString(text);
    // Attached before the sources are registered, so that each becomes an
    // event source as it comes, in registration order.
    if (loom::ComponentTrace* trace = traceRegistry()) trace->attachOpalInstance(debugInstance_.get());
}

void uvo_dmac::unregisterDebugInstance() {
    if (!debugInstance_) return;
    // The trace sources forget the instance before it goes.
    if (loom::ComponentTrace* trace = traceRegistry()) trace->detachOpalInstance();
    debugInstance_.reset();
}
