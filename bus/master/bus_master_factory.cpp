// Compiled on its own (not in the library's unity batches): only users of
// the whole bus master pull in the three generator kinds.
#include "bus/master/bus_master_factory.h"

namespace qfx {

BusMasterImpl::BusMasterImpl(const std::string& name, loom::SimulationEngine* context)
    : BusMaster(name, context),
      LegacyTransactionGeneratorFactory(name, context),
      StreamingTransactionGeneratorFactory(name, context),
      RandomContextTransactionGeneratorFactory(name, context) {}

loom::ComponentBase* BusMasterFactory::instantiate(const std::string& name, loom::SimulationEngine* engine,
                                                   const loom::Params&) {
    return new BusMasterImpl(name, engine);
}

loom::ComponentFactory* createBusMasterFactory() {
    return new BusMasterFactory;
}

}  // namespace qfx
