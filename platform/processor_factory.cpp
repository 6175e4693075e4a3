/*
 * Wraps a core factory of the processor-model library as a component factory of this framework.
 * Metadata is copied once at construction; each later instantiate call goes to the core factory,
 * whose error codes become exceptions.
 */
#include "platform/processor_factory.h"

#include <stdexcept>

namespace loom {

ShimFactory::ShimFactory(std::unique_ptr<velk::JXTCoreFactory> core) : core_(std::move(core)) {
    const uint32_t count = core_->getNumberOfEntries();
    for (uint32_t i = 0; i < count; ++i) {
        const ComponentInstanceInfo* entry = core_->getEntry(i);
        // Both pointers are checked first because the call below reads the instance name through
        // them.
        if (!entry || !entry->targetInfo)
            throw std::runtime_error("The JXTModel core factory returned no metadata for entry " +
                                     std::to_string(i) + ".\n");
        addInstanceInfo(*entry, entry->targetInfo->instanceName);
    }
}

ComponentBase* ShimFactory::instantiate(const std::string& name, SimulationEngine* engine,
                                        const Params& params) {
    ComponentBase* component = nullptr;
    std::string error;
    if (core_->instantiate(&component, name, engine, params, &error) != 0) throw std::runtime_error(error);
    // A zero result with no component also counts as failure, so callers never receive null.
    if (!component) throw std::runtime_error("Couldn't instantiate JXTModel core from DLL.\n");
    return component;
}

}  // namespace loom

loom::ShimFactory* loadProcessorFactoryFrom(LibraryHandle library, const char* modelName) {
    // Owned from here on, so the core factory is released if building the wrapper throws.
    std::unique_ptr<velk::JXTCoreFactory> core(openCoreFactory(library, modelName));
    return new loom::ShimFactory(std::move(core));
}

loom::ShimFactory* loadProcessorFactory(const char* modelName) {
    return loadProcessorFactoryFrom(loadProcessorLibrary(), modelName);
}

loom::ComponentFactory* createProcessorFactory() {
    return loadProcessorFactory("VELK_Tessel-Z44");
}
