// The Ethernet controller's debug interface: its registers in four groups,
// one per bank, read without side effects and without the guest's bank
// selection (register ids are absolute numbers).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "debug/qedi/qedi_interface.h"
#include "net/smsc/smsc_registers.h"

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

// The debugger's flags where they are not (0, 1): EPH is listed read-only,
// REVISION read-only and out of the table.
struct SmscDebugFlags {
    const char* name;
    uint32_t accessMode;
    uint8_t tableFlag;
};
inline constexpr SmscDebugFlags kSmscDebugFlags[] = {{"EPH", 1, 1}, {"REVISION", 1, 0}};

constexpr bool smscSameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

constexpr SmscRegisterRow smscDebugRow(const char* group, const loom::RegisterRow& row) {
    SmscRegisterRow view{group, row.name, smscNumberOf(row.name), row.bytes * 8u, row.title, 0, 1};
    for (const SmscDebugFlags& flags : kSmscDebugFlags) {
        if (smscSameName(flags.name, row.name)) {
            view.accessMode = flags.accessMode;
            view.tableFlag = flags.tableFlag;
        }
    }
    return view;
}

// The debug view: one group per bank, its rows in table order, each group
// ending with the bank select; ids are the register file's byte numbers.
inline constexpr size_t kSmscBanks = 4;
constexpr size_t smscDebugViewCount() {
    size_t count = kSmscBanks;
    for (const loom::RegisterRow& row : kSmscRegisterRows) count += row.inDebugView && row.bank >= 0;
    return count;
}
constexpr std::array<SmscRegisterRow, smscDebugViewCount()> smscDebugView() {
    constexpr const char* kGroups[kSmscBanks] = {"Bank0", "Bank1", "Bank2", "Bank3"};
    std::array<SmscRegisterRow, smscDebugViewCount()> view{};
    size_t next = 0;
    const loom::RegisterRow* bankSelect = nullptr;
    for (const loom::RegisterRow& row : kSmscRegisterRows) {
        if (row.bank < 0) bankSelect = &row;
    }
    for (size_t bank = 0; bank < kSmscBanks; ++bank) {
        for (const loom::RegisterRow& row : kSmscRegisterRows) {
            if (row.inDebugView && row.bank == static_cast<int>(bank))
                view[next++] = smscDebugRow(kGroups[bank], row);
        }
        view[next++] = smscDebugRow(kGroups[bank], *bankSelect);
    }
    return view;
}
inline constexpr auto kSmscRegisters = smscDebugView();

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
