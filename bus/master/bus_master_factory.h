// The bus master that the factory builds, with all three generator kinds,
// and its factory.
#pragma once

#include <string>

#include "bus/master/generator_factory.h"
#include "debug/core/glr_component_factory.h"

namespace qfx {

class BusMasterImpl final : public LegacyTransactionGeneratorFactory,
                            public StreamingTransactionGeneratorFactory,
                            public RandomContextTransactionGeneratorFactory {
public:
    BusMasterImpl(const std::string& name, loom::SimulationEngine* context);
};

// Builds BusMasterImpl; it has no entries (no parameters).
class BusMasterFactory : public loom::GLRComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override;
};

// A new factory with reference count 1.
loom::ComponentFactory* createBusMasterFactory();

}  // namespace qfx
