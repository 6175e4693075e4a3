/*
 * Describes the core on a debug-and-trace instance in one pass: registers, memory, images, then
 * cycle steps.
 */
#include "cores/tessel_opal_instance.h"

#include "opal/builder/opal_instance_builder.h"

namespace velk {

TesselOpalInstance::TesselOpalInstance(TesselCore& core, opal::r0main::OpalInstance& instance)
    : core_(core), instance_(instance) {
    opal::r0main::OpalInstanceBuilder& builder = opal::r0main::getBuilder(instance);
    describeResources(builder);
    describeMemory(*builder.getInstanceMemory());
    describeImages(*builder.getInstanceImage());
    // Owned by this object and destroyed with it, whereas the core and the instance are only
    // referenced.
    cycleStop_ = std::make_unique<TesselCycleStop>(core, instance, *builder.getInstanceStep());
}

}  // namespace velk
