// What the core offers on its debug-and-trace instance, described through the
// instance's builder: its two memory views as the memory spaces "Secure" (0)
// and "Non-secure" (1) over the same debug bus accesses as its debug adapter.
// Requests reach the instance on the simulation thread, so the delegates call
// the bus directly.
#pragma once

#include "opal/core/opal_error_code.h"
#include "opal/data/opal_instance_memory.h"

#include <cstdint>

namespace opal::r0main {
class OpalInstance;
}

namespace velk {

class TesselCore;

class TesselOpalInstance {
public:
    // Describes the core on `instance`, whose delegates then call this
    // object: it must live as long as the instance's requests may reach it.
    TesselOpalInstance(TesselCore& core, opal::r0main::OpalInstance& instance);
    TesselOpalInstance(const TesselOpalInstance&) = delete;
    TesselOpalInstance& operator=(const TesselOpalInstance&) = delete;

private:
    void describeMemory(opal::r0main::OpalInstanceMemory& memory);

    // The memory delegates (tessel_opal_memory.cpp): the add-on has checked
    // the start address, the width and the count; an access that would pass
    // the end of the view is refused, and a part of it that does not answer
    // OK ends it with E_error_memory_abort.
    opal::r0main::OpalErrorCode readMemory(const opal::r0main::MemorySpaceInfo& space, uint64_t address,
                                           uint64_t byteWidth, uint64_t count,
                                           const opal::r0main::MemoryAttributes& attributes,
                                           opal::r0main::MemoryReadResult& result);
    opal::r0main::OpalErrorCode writeMemory(const opal::r0main::MemorySpaceInfo& space, uint64_t address,
                                            uint64_t byteWidth, uint64_t count,
                                            const opal::r0main::MemoryAttributes& attributes,
                                            const uint64_t* data, opal::r0main::MemoryWriteResult& result);

    TesselCore& core_;
};

}  // namespace velk
