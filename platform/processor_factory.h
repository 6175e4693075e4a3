// The processor factories of the platform: a component factory of this
// program's framework around a core factory of the processor-model library.
#pragma once

#include "debug/core/glr_component_factory.h"
#include "runtime/core_loader.h"

#include <cstdint>
#include <memory>

namespace loom {

class ShimFactory : public GLRComponentFactory {
public:
    // Takes over `core`; publishes a copy of each of its metadata entries,
    // named by the instance name of the entry's target description.
    explicit ShimFactory(std::unique_ptr<velk::JXTCoreFactory> core);

    // The core factory's component; throws std::runtime_error when it fails.
    ComponentBase* instantiate(const std::string& name, SimulationEngine* engine,
                               const Params& params) override;

private:
    std::unique_ptr<velk::JXTCoreFactory> core_;
};

}  // namespace loom

// A new factory of processor model `modelName` from `library`; throws
// std::runtime_error on every failure.
loom::ShimFactory* loadProcessorFactoryFrom(LibraryHandle library, const char* modelName);
// The same from the processor-model library beside the program.
loom::ShimFactory* loadProcessorFactory(const char* modelName);
// The factory of this platform's processor, "VELK_Tessel-Z44".
loom::ComponentFactory* createProcessorFactory();
