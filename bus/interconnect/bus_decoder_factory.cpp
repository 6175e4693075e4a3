/*
 * Builds bus decoders from a name and a simulation context; the parameter set is taken only to fit
 * the factory interface.
 */
#include "bus/interconnect/bus_decoder_factory.h"

#include "bus/interconnect/bus_decoder.h"

namespace qfx {

loom::ComponentBase* BusDecoderFactory::instantiate(const std::string& name, loom::SimulationEngine* context,
                                                    const loom::Params&) {
    return new BusDecoder(name, context);
}

BusDecoderFactory* createBusDecoderFactory() {
    return new BusDecoderFactory();
}

}  // namespace qfx
