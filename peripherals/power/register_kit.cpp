/*
 * Routes each access by byte offset to a register object held in a sorted vector. Bus reads and
 * writes check the access code before touching the register and tell the owner's report hooks the
 * outcome. Peeks and resets go to the registers without any report.
 */
#include "peripherals/power/register_kit.h"

#include <algorithm>

namespace KitsNS {

RegisterMap::Entries::const_iterator RegisterMap::lowerBound(uint64_t offset) const {
    return std::lower_bound(
        entries_.begin(), entries_.end(), offset,
        [](const Entries::value_type& entry, uint64_t wanted) { return entry.first < wanted; });
}

RegisterBase* RegisterMap::find(uint64_t offset) const {
    const auto found = lowerBound(offset);
    return found != entries_.end() && found->first == offset ? found->second : nullptr;
}

bool RegisterMap::add(uint64_t offset, RegisterBase& reg) {
    const auto at = lowerBound(offset);
    if (at != entries_.end() && at->first == offset) return false;
    // Inserting at the lower bound keeps the order that the binary search relies on. Only the
    // address is stored, so the register must outlive its use through the map.
    entries_.emplace(at, offset, &reg);
    return true;
}

uint32_t RegisterMap::readRegister(uint64_t offset, RegisterReports& reports) const {
    RegisterBase* reg = find(offset);
    if (reg == nullptr) {
        reports.reportUnimplemented(true, offset);
        return 0;
    }
    if (reg->access == WriteOnly) {
        reports.reportReadOfWriteOnly(offset);
        return 0;
    }
    const uint32_t value = reg->read();
    reports.reportRead(offset, value, reg->name);
    return value;
}

uint32_t RegisterMap::peekRegister(uint64_t offset) const {
    RegisterBase* reg = find(offset);
    if (reg == nullptr || reg->access == WriteOnly) return 0;
    return reg->read();
}

void RegisterMap::writeRegister(uint64_t offset, uint32_t value, RegisterReports& reports) const {
    RegisterBase* reg = find(offset);
    if (reg == nullptr) {
        reports.reportUnimplemented(false, offset);
        return;
    }
    if (reg->access == ReadOnly) {
        reports.reportWriteToReadOnly(offset);
        return;
    }
    // The old value must be taken before the write. The new one is read back because a register
    // may not store what was written: a write-one-to-clear word holding 6 and written with 2
    // reports 4.
    const uint32_t oldValue = reg->read();
    reg->write(value);
    reports.reportWrite(offset, oldValue, reg->read(), reg->name);
}

void RegisterMap::resetAll() const {
    // Access codes are not consulted, so read-only registers reset too.
    for (const auto& entry : entries_) entry.second->reset();
}

}  // namespace KitsNS
