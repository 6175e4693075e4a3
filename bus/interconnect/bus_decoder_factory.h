// The factory of the bus decoder, through which the top and the board
// create their decoders.
#pragma once

#include <string>

#include "debug/core/glr_component_factory.h"

namespace qfx {

// Lists no entries; the decoder has no parameters.
class BusDecoderFactory : public loom::GLRComponentFactory {
public:
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* context,
                                     const loom::Params& params) override;
};

// A new factory holding one reference.
BusDecoderFactory* createBusDecoderFactory();

}  // namespace qfx
