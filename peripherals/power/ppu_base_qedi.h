// The power policy unit's debug adapter: one register group "Default" built
// from the unit's register map, each register's id its offset, whose
// accessors run the unit's register read and write, so a debugger's access
// traces and acts like a bus access (a write of a read-only register
// succeeds, is traced and changes nothing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    // access 2 for a write-only register, else 0: a read-only one takes a
    // debugger's write as the bus does.
    void buildRegisterGroup(const KitsNS::RegisterMap& map);

    // The base's register services with the ids the debugger sees (the
    // offsets) in place of the table's positions; an id that is no
    // register's offset is one past the table.
    quorix::QEDIReturn_t QEDIGetRegisterMap(uint32_t groupId, uint32_t start, uint32_t count,
                                            uint32_t* outCount, quorix::QEDIRegisterInfo_t* infos) override;
    quorix::QEDIReturn_t QEDIGetSubRegisters(uint32_t registerId, uint32_t start, uint32_t count,
                                             uint32_t* outCount, uint32_t* ids) override;
    quorix::QEDIReturn_t QEDIRegisterWrite(uint32_t count, const quorix::QEDIRegisterValue_t* values,
                                           uint32_t* outCount, uint32_t doSideEffects) override;
    quorix::QEDIReturn_t QEDIRegisterRead(uint32_t count, quorix::QEDIRegisterValue_t* values,
                                          uint32_t* outCount, uint32_t doSideEffects) override;

    // A read without side effects answers the value without a trace.
    AccessFuncResult registerReadAccess(uint32_t offset, uint8_t* outBytes, bool doSideEffects) override;
    AccessFuncResult registerWriteAccess(uint32_t offset, const uint8_t* inBytes,
                                         bool doSideEffects) override;

private:
    // The table position of the register at offset `id`, and back.
    uint32_t positionOf(uint32_t id) const;
    uint32_t idAt(uint32_t position) const;
    // The records with positions for ids; their ids as given are kept aside.
    std::vector<quorix::QEDIRegisterValue_t> withPositions(uint32_t count,
                                                           const quorix::QEDIRegisterValue_t* values) const;

    PowerPolicyUnitBase& unit_;
    // The registers' offsets by table position, ascending.
    std::vector<uint32_t> offsets_;
};

}  // namespace PPUBaseNS
