/*
 * Offers one core type to the simulator: getEntry describes it, and instantiate builds it and
 * turns a failed construction into a status and a text.
 */
#include "cores/tessel_core_factory.h"

#include "cores/tessel_core.h"

#include <exception>
#include <new>

namespace velk {

namespace {
TesselTargetInfo& targetInfo() {
    static TesselTargetInfo info;
    return info;
}
}  // namespace

const loom::ComponentInstanceInfo* TesselCoreFactory::getEntry(uint32_t index) {
    return index == 0 ? &targetInfo().getFactoryEntry() : nullptr;
}

uint32_t TesselCoreFactory::instantiate(loom::ComponentBase** component, const std::string& name,
                                        loom::SimulationEngine* engine,
                                        const std::map<std::string, std::string>& params,
                                        std::string* error) {
    try {
        *component = new TesselCore(name, engine, params);
        return 0;
    } catch (const std::bad_alloc&) {
        throw;  // the run ends as out of memory, not as the core's refusal
    } catch (const std::exception& e) {
        // error may be null, and the caller then gets just the 1. *component keeps its old value,
        // as the exception comes before the assignment.
        if (error) *error = e.what();
        return 1;
    }
}

}  // namespace velk
