// The Ethernet controller's debug interface: its registers in four groups,
// one per bank, read without side effects and without the guest's bank
// selection (register ids are absolute numbers).
#pragma once

#include <cstdint>

#include "debug/qedi/qedi_interface.h"

class SMSC;

struct SmscRegisterRow {
    const char* group;
    const char* name;
    uint32_t id;
    uint32_t width;
    const char* description;
    uint32_t accessMode;
    uint8_t tableFlag;
};

inline constexpr SmscRegisterRow kSmscRegisters[] = {
#define X(group, name, id, width, description, mode, table) \
    {group, name, id, width, description, mode, table},
#include "net/smsc/smsc_registers.def"
#undef X
};

class SMSC_QEDI : public glr::QEDIInterface {
public:
    SMSC_QEDI(SMSC& component, loom::SimulationContext* context);

    // 16 bits at the absolute number, a DATA byte reading as the last data
    // byte: nothing moves, whatever `doSideEffects` says. 0 and nothing
    // written while the component is disabled.
    AccessFuncResult registerReadAccess(uint32_t id, uint8_t* outBytes, bool doSideEffects) override;
    // A write of the register's own width (8 or 16 bits) by absolute number,
    // then the interrupt update; the bank selection stays. Nothing while the
    // component is disabled.
    AccessFuncResult registerWriteAccess(uint32_t id, const uint8_t* inBytes, bool doSideEffects) override;

private:
    uint8_t readQuietly(uint32_t number);

    SMSC& component_;
};
