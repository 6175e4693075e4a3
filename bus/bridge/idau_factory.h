// The factory of the attribution unit, with its 1281 parameter records
// (NUM_IDAU_REGION and five per region), built once and shared when a
// caller first reads the factory's entry: building the unit needs only
// their names, which follow a rule.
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
    uint32_t getNumberOfEntries() override;
    const loom::ComponentInstanceInfo* getEntry(uint32_t index) override;
    const loom::ComponentInstanceInfo* findEntry(const std::string& instancePath) override;
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* context,
                                     const loom::Params& params) override;

private:
    // Adds the entry of getIDAUFactoryInfo under the empty path, once.
    void ensureEntry();

    bool entryAdded_ = false;
};

extern template class IDAUFactory<256>;

// A new factory holding one reference, whose one entry is that of getIDAUFactoryInfo.
IDAUFactory<256>* createIDAUFactory();
// The unit's target description and parameter records, built on the first call.
const loom::ComponentInstanceInfo& getIDAUFactoryInfo();
// The parameter records (IDAU<256>::kParameterCount of them), built once.
const quorix::QEDIParameterInfo_t* buildIDAUParameterList();
// The name of parameter record `index`: "NUM_IDAU_REGION", then
// "IDAU_REGION<k>.ENABLE", ".NSC", ".EXEMPT", ".BADDR", ".LADDR" for each region k.
std::string idauParameterName(uint32_t index);

}  // namespace qfx
