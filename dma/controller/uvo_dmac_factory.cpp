/*
 * Describes the controller type to the framework and creates its instances. The shared parameter
 * table is expanded here into declarations with limits and defaults, and the resulting single
 * description serves each factory made.
 */
#include "dma/controller/uvo_dmac_factory.h"

#include "dma/controller/uvo_dmac.h"

namespace {

class uvo_dmacTargetInfo : public BasicTargetInfo {
public:
    // Built whole here, under the guard of the one static instance.
    uvo_dmacTargetInfo() { getFactoryEntry(); }

    void describe() override {
        setInfo("uvo_dmac", "uvo_dmac Model", nullptr);
#define DMAC_LIST_Bool(name, minimum, maximum, listedDefault, description) \
    addBoolParameter(name, listedDefault != 0, false, description);
#define DMAC_LIST_Int(name, minimum, maximum, listedDefault, description) \
    addIntParameter(name, minimum, maximum, listedDefault, false, description);
// The table's type word is pasted onto DMAC_LIST_ to pick the matching call, so a new type word
// needs its own macro. Only the listed default is declared; the when-absent value is dropped here.
#define DMAC_PARAMETER(name, type, minimum, maximum, listedDefault, whenAbsent, target, description) \
    DMAC_LIST_##type(#name, minimum, maximum, listedDefault, description)
// The pattern has to agree with fifoDepthParameterName, which builds the keys that are read, such
// as CH_3_FIFO_DEPTH.
#define DMAC_FIFO_DEPTH_PARAMETERS(minimum, maximum, listedDefault, whenAbsent, description)               \
    addIntParameterArray(UvoDmacConfig::kMaxChannels, "CH_%d_FIFO_DEPTH", minimum, maximum, listedDefault, \
                         false, description);
#include "dma/controller/uvo_dmac_parameters.def"
#undef DMAC_FIFO_DEPTH_PARAMETERS
#undef DMAC_PARAMETER
#undef DMAC_LIST_Int
#undef DMAC_LIST_Bool
    }
};

}  // namespace

BasicTargetInfo& uvo_dmacComponentFactory::bti() {
    static uvo_dmacTargetInfo info;
    return info;
}

loom::ComponentBase* uvo_dmacComponentFactory::instantiate(const std::string& name,
                                                           loom::SimulationEngine* context,
                                                           const loom::Params& params) {
    return new uvo_dmac(name, context, params);
}

loom::ComponentFactory* create_uvo_dmac_factory() {
    auto* factory = new uvo_dmacComponentFactory;
    factory->addInstanceInfo(uvo_dmacComponentFactory::bti().getFactoryEntry(), "");
    return factory;
}
