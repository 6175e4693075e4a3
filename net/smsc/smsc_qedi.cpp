/*
 * Lets a debugger list, read and write the controller's registers by absolute number. The
 * constructor turns the register view into groups and publishes the parameter values the
 * controller took. Reads go through readQuietly, which keeps the packet pointer still; writes
 * follow the core's own byte rules, side effects included, and then update the interrupt line.
 */
#include "net/smsc/smsc_qedi.h"

#include <cstring>
#include <string>

#include "debug/core/text_field.h"
#include "net/smsc/mac_address.h"
#include "net/smsc/mmu.h"
#include "net/smsc/smsc.h"
#include "net/smsc/smsc_core.h"
#include "net/smsc/smsc_factory.h"

namespace {

// The controller's parameter values as it took them, by parameter name.
loom::Params parameterValues(const SMSC& component) {
    return {{"enabled", component.enabled() ? "1" : "0"},
            {"mac_address", macAddressText(component.macAddress())},
            {"promiscuous", component.promiscuous() ? "1" : "0"},
            {"cache_size", std::to_string(component.cacheSize())},
            {"not_lan911x", component.notLan911x() ? "1" : "0"}};
}

// The width of the register with this id; 16 bits for an id no row has.
uint32_t widthOf(uint32_t id) {
    for (const SmscRegisterRow& row : kSmscRegisters)
        if (row.id == id) return row.width;
    return 16;
}

}  // namespace

SMSC_QEDI::SMSC_QEDI(SMSC& component, loom::SimulationContext* context)
    : QEDIInterface(component.getName(), context), component_(component) {
    copyToField1024(targetFeatures.featureName, kSmscType);
    copyToField1024(targetFeatures.featureVersion, kSmscVersion);
    reserveRegisters(kSmscRegisters.size());
    std::string group;
    for (const SmscRegisterRow& row : kSmscRegisters) {
        // Rows of one bank are adjacent in the view, so a changed group name is enough to start
        // the next group.
        if (group != row.group) {
            group = row.group;
            beginRegisterGroup(row.group, {}, {}, 0);
        }
        addRegister(row.name, row.id, row.width, row.description, row.accessMode, row.tableFlag, 0, -1);
    }
    createParameterStore(smscInstanceInfo(), parameterValues(component));
}

uint8_t SMSC_QEDI::readQuietly(uint32_t number) {
    // Reading numbers 40 to 43 through the core would access packet memory and could advance
    // POINTER.
    if (number >= smsc_reg::DATA && number <= smsc_reg::DATA_LAST)
        return component_.core().mmu().lastDataByte();
    return component_.core().readByte(number);
}

AccessFuncResult SMSC_QEDI::registerReadAccess(uint32_t id, uint8_t* outBytes, bool) {
    if (!component_.enabled()) return 0;
    // Two bytes are read whatever the register's width: for PNR, id 34, the upper byte is
    // ALLOCATED, number 35.
    const uint16_t value = static_cast<uint16_t>(readQuietly(id) | readQuietly(id + 1) << 8);
    std::memcpy(outBytes, &value, sizeof value);
    return 0;
}

AccessFuncResult SMSC_QEDI::registerWriteAccess(uint32_t id, const uint8_t* inBytes, bool) {
    if (!component_.enabled()) return 0;
    const uint32_t bytes = widthOf(id) / 8;
    // Cleared first, since an 8-bit register fills just one byte of it.
    uint32_t value = 0;
    std::memcpy(&value, inBytes, bytes);
    component_.core().writeAbsolute(id, value, bytes);
    component_.core().updateInterrupt();
    return 0;
}
