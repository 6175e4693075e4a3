// The factory of the attribution unit, with its 1281 parameter records
// (NUM_IDAU_REGION and five per region), built once and shared.
#pragma once

#include <cstdint>
#include <string>

#include "bus/bridge/idau.h"
#include "debug/core/component_instance_info.h"
#include "debug/core/glr_component_factory.h"

namespace qfx {

template <uint32_t MaxRegions>
class IDAUFactory : public loom::GLRComponentFactory {
public:
    IDAUFactory();
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* context,
                                     const loom::Params& params) override;
};

extern template class IDAUFactory<256>;

// A new factory holding one reference, with the one entry of getIDAUFactoryInfo.
IDAUFactory<256>* createIDAUFactory();
// The unit's target description and parameter records, built on the first call.
const loom::ComponentInstanceInfo& getIDAUFactoryInfo();
// The parameter records (IDAU<256>::kParameterCount of them), built once.
const quorix::QEDIParameterInfo_t* buildIDAUParameterList();

}  // namespace qfx
