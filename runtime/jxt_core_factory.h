// The interface between the program and the processor-model library: the two
// entry functions the library exports and the core factory object it hands
// out. The library builds against this header too.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace loom {
class ComponentBase;
class SimulationEngine;
struct ComponentInstanceInfo;
}  // namespace loom

namespace velk {

// A factory of one processor model, owned by whoever asked for it.
class JXTCoreFactory {
public:
    // Deleting the object destroys the factory.
    virtual ~JXTCoreFactory() = default;
    virtual uint32_t getNumberOfEntries() = 0;
    // Metadata entry `index`, whose target description's instance name names it.
    virtual const loom::ComponentInstanceInfo* getEntry(uint32_t index) = 0;
    // 0 and the new component in `*component`, or non-zero and the reason in `*error`.
    virtual uint32_t instantiate(loom::ComponentBase** component, const std::string& name,
                                 loom::SimulationEngine* engine,
                                 const std::map<std::string, std::string>& params, std::string* error) = 0;
};

}  // namespace velk

// The library's exported entry points (C names).
extern "C" {
// Fills in the library's version; `patch` is preset to 0 by the caller.
using GetJXTModelVersionFunction = void (*)(uint32_t* major, uint32_t* minor, uint32_t* patch);
// 0 and the factory of model `name` in `*factory`, or non-zero and the reason in `*error`.
using MakeCpuFactoryFunction = uint32_t (*)(const char* name, velk::JXTCoreFactory** factory,
                                            std::string* error);
}
