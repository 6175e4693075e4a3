// The factory of the DMA controller, with the type's description and its 32
// listed parameters.
#pragma once

#include <string>

#include "debug/core/basic_target_info.h"
#include "debug/core/glr_component_factory.h"

class uvo_dmacComponentFactory : public loom::GLRComponentFactory {
public:
    // The type's description, built on first use (from any thread).
    static BasicTargetInfo& bti();

    // A new controller; if its construction throws, its memory is released
    // and the exception passes on.
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* context,
                                     const loom::Params& params) override;
};

// A new factory holding one reference, with one entry under the empty path.
loom::ComponentFactory* create_uvo_dmac_factory();
