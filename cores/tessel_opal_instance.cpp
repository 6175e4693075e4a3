#include "cores/tessel_opal_instance.h"

#include "opal/builder/opal_instance_builder.h"

namespace velk {

TesselOpalInstance::TesselOpalInstance(TesselCore& core, opal::r0main::OpalInstance& instance) : core_(core) {
    opal::r0main::OpalInstanceBuilder& builder = opal::r0main::getBuilder(instance);
    describeMemory(*builder.getInstanceMemory());
}

}  // namespace velk
