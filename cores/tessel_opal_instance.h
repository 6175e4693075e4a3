// What the core offers on its debug-and-trace instance, described through the
// instance's builder: its debug registers as resources in the groups "Core",
// "Interrupts" and "Status" (R15 tagged "pc", R13 "sp"), its two memory views
// as the memory spaces "Secure" (0) and "Non-secure" (1) over the same debug
// bus accesses as its debug adapter, ELF image loading from a file or from
// bytes, and steps in cycles of its clock (tessel_steps.h). Everything goes
// through the core's own storage and accesses, so its debug adapter and this
// instance always agree. Requests reach the instance on the simulation
// thread, so the delegates call the bus directly.
#pragma once

#include "cores/tessel_debug_registers.h"
#include "cores/tessel_steps.h"
#include "opal/core/opal_error_code.h"
#include "opal/data/opal_instance_memory.h"
#include "opal/services/opal_instance_resource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace opal::r0main {
class OpalInstance;
class OpalInstanceBuilder;
class OpalInstanceImage;
}  // namespace opal::r0main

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
    void describeResources(opal::r0main::OpalInstanceBuilder& builder);
    void describeMemory(opal::r0main::OpalInstanceMemory& memory);
    void describeImages(opal::r0main::OpalInstanceImage& images);

    // The resource delegates (tessel_opal_resources.cpp): one word each; a
    // write that the register refuses changes nothing and answers
    // E_error_writing_read_only_resource.
    opal::r0main::OpalErrorCode readRegister(const opal::r0main::ResourceInfo& info,
                                             opal::r0main::ResourceReadResult& result);
    opal::r0main::OpalErrorCode writeRegister(const opal::r0main::ResourceInfo& info,
                                              const opal::r0main::ResourceWriteValue& value);

    // The memory delegates (tessel_opal_memory.cpp): the add-on has checked
    // the start address, the width and the count; an access that would pass
    // the end of the view is refused. Elements go out in their width
    // (tessel_bus_access.h). A read ends at the first element that does not
    // answer OK, with E_error_memory_abort; a write tries every element and
    // answers E_error_memory_abort when none was taken, else lists each one
    // not taken in its "error" with E_error_memory_abort. A list longer than
    // kMaxListedFailures is not built: the write answers
    // E_error_memory_abort saying how many failed and where the first did.
    static constexpr uint64_t kMaxListedFailures = uint64_t(1) << 20;
    opal::r0main::OpalErrorCode readMemory(const opal::r0main::MemorySpaceInfo& space, uint64_t address,
                                           uint64_t byteWidth, uint64_t count,
                                           const opal::r0main::MemoryAttributes& attributes,
                                           opal::r0main::MemoryReadResult& result);
    opal::r0main::OpalErrorCode writeMemory(const opal::r0main::MemorySpaceInfo& space, uint64_t address,
                                            uint64_t byteWidth, uint64_t count,
                                            const opal::r0main::MemoryAttributes& attributes,
                                            const uint64_t* data, opal::r0main::MemoryWriteResult& result);

    // The image delegates (tessel_opal_images.cpp): the core's ELF loader on
    // the file or on the bytes, its failure as an error code.
    opal::r0main::OpalErrorCode loadFile(const std::string& path);
    // What a load does between its parts (TesselCore::LoadTurn).
    std::function<void()> loadTurn();
    opal::r0main::OpalErrorCode loadData(const std::vector<uint8_t>& bytes);

    TesselCore& core_;
    opal::r0main::OpalInstance& instance_;
    std::unique_ptr<TesselCycleStop> cycleStop_;
    // The row of each register this instance added.
    std::map<uint64_t, const TesselRegisterRow*> rowByRscId_;
};

}  // namespace velk
