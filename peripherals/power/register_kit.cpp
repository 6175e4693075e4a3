#include "peripherals/power/register_kit.h"

namespace KitsNS {

uint32_t RegisterMap::readRegister(uint64_t offset, RegisterReports& reports) const {
    const auto found = entries_.find(offset);
    if (found == entries_.end()) {
        reports.reportUnimplemented(true, offset);
        return 0;
    }
    RegisterBase& reg = *found->second;
    if (reg.access == WriteOnly) {
        reports.reportReadOfWriteOnly(offset);
        return 0;
    }
    const uint32_t value = reg.read();
    reports.reportRead(offset, value, reg.name);
    return value;
}

uint32_t RegisterMap::peekRegister(uint64_t offset) const {
    const auto found = entries_.find(offset);
    if (found == entries_.end() || found->second->access == WriteOnly) return 0;
    return found->second->read();
}

void RegisterMap::writeRegister(uint64_t offset, uint32_t value, RegisterReports& reports) const {
    const auto found = entries_.find(offset);
    if (found == entries_.end()) {
        reports.reportUnimplemented(false, offset);
        return;
    }
    RegisterBase& reg = *found->second;
    if (reg.access == ReadOnly) {
        reports.reportWriteToReadOnly(offset);
        return;
    }
    const uint32_t oldValue = reg.read();
    reg.write(value);
    reports.reportWrite(offset, oldValue, reg.read(), reg.name);
}

void RegisterMap::resetAll() const {
    for (const auto& entry : entries_) entry.second->reset();
}

}  // namespace KitsNS
