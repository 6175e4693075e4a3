// The power policy unit's debug adapter: one register group "Default" built
// from the unit's register map, whose accessors run the unit's register read
// and write, so a debugger's access traces and acts like a bus access.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/component_instance_info.h"
#include "debug/core/params.h"
#include "debug/qedi/qedi_interface.h"
#include "peripherals/power/register_kit.h"

namespace PPUBaseNS {

class PowerPolicyUnitBase;

class PPUBase_QEDI : public glr::QEDIInterface {
public:
    // Target name "PPUBase" until the version describes itself.
    PPUBase_QEDI(PowerPolicyUnitBase& unit, loom::SimulationContext* context);

    // The version's type: its factory entry's name and version text, and
    // its parameters, with the values of the unit's property map.
    void describeAs(const loom::ComponentInstanceInfo& entry, const loom::Params& params);
    // Each register in ascending offset order: id = offset, 32 bits, debug
    // access 0 (read-write), 1 (read-only) or 2 (write-only).
    void buildRegisterGroup(const KitsNS::RegisterMap& map);

    // A read without side effects answers the value without a trace.
    AccessFuncResult registerReadAccess(uint32_t offset, uint8_t* outBytes, bool doSideEffects) override;
    AccessFuncResult registerWriteAccess(uint32_t offset, const uint8_t* inBytes,
                                         bool doSideEffects) override;

private:
    PowerPolicyUnitBase& unit_;
};

}  // namespace PPUBaseNS
