/*
 * Presents the power policy unit's registers to a debugger under their offsets, while the base
 * interface works with positions in its register table. Building the group fills that table and a
 * parallel list of offsets in one pass, so index n means the same register in both. Each
 * overridden service then translates ids to positions on the way in, calls the base, and
 * translates back on the way out. The accesses themselves end in the two accessor callbacks, which
 * run the unit's own register functions. The group has to be built before ids can be translated.
 */
#include "peripherals/power/ppu_base_qedi.h"

#include <algorithm>
#include <cstring>

#include "debug/core/text_field.h"
#include "peripherals/power/ppu_base.h"

namespace PPUBaseNS {

namespace {

constexpr uint32_t kRegisterBits = 32;
constexpr uint8_t kTableFlag = 0;
constexpr uint32_t kDisplay = 0;
constexpr int32_t kDwarfIndex = -1;

constexpr uint32_t kEveryGroup = 0xFFFFFFFFu;
constexpr uint32_t kReadWriteMode = 0;
constexpr uint32_t kWriteOnlyMode = 2;

// The debugger's access mode of a register's access code: a read-only
// register is listed writable, so that a debugger's write reaches the unit
// and is traced and ignored as a bus write is.
uint32_t debugAccessOf(uint32_t access) {
    return access == KitsNS::WriteOnly ? kWriteOnlyMode : kReadWriteMode;
}

}  // namespace

PPUBase_QEDI::PPUBase_QEDI(PowerPolicyUnitBase& unit, loom::SimulationContext* context)
    : QEDIInterface("PPUBase", context), unit_(unit) {
    copyToField1024(targetFeatures.featureName, "PPUBase");
}

// The entry's target information is dereferenced here, so the entry must have one. The name set in
// the constructor is overwritten.
void PPUBase_QEDI::describeAs(const loom::ComponentInstanceInfo& entry, const loom::Params& params) {
    copyToField1024(targetFeatures.featureName, entry.targetInfo->targetName);
    copyToField1024(targetFeatures.featureVersion, entry.targetInfo->version);
    createParameterStore(entry, params);
}

// The position lookup is a binary search over the offsets, so the map has to yield them in
// ascending order. One loop pass adds one offset and one register; skipping either would shift
// each later register against its offset.
void PPUBase_QEDI::buildRegisterGroup(const KitsNS::RegisterMap& map) {
    beginRegisterGroup("Default", glr::QEDIRegisterReadAccess::bind<&PPUBase_QEDI::registerReadAccess>(this),
                       glr::QEDIRegisterWriteAccess::bind<&PPUBase_QEDI::registerWriteAccess>(this), 0);
    reserveRegisters(map.entries().size());
    offsets_.reserve(map.entries().size());
    for (const auto& [offset, reg] : map.entries()) {
        offsets_.push_back(static_cast<uint32_t>(offset));
        addRegister(reg->name, static_cast<uint32_t>(offset), kRegisterBits, reg->description,
                    debugAccessOf(reg->access), kTableFlag, kDisplay, kDwarfIndex);
    }
}

uint32_t PPUBase_QEDI::positionOf(uint32_t id) const {
    // With offsets 0x000 to 0x018 in steps of 4 and then 0x020, id 0x020 is found at position 7.
    // Id 0x01C stops at the same element, fails the comparison and gives the table's size.
    const auto found = std::lower_bound(offsets_.begin(), offsets_.end(), id);
    if (found == offsets_.end() || *found != id) return static_cast<uint32_t>(offsets_.size());
    return static_cast<uint32_t>(found - offsets_.begin());
}

uint32_t PPUBase_QEDI::idAt(uint32_t position) const {
    // A position past the table comes back unchanged instead of being used as an index.
    return position < offsets_.size() ? offsets_[position] : position;
}

// The caller's array is copied, not altered, so it still holds the offsets when a read has to
// restore them. The array must not be null, which both callers test first.
std::vector<quorix::QEDIRegisterValue_t> PPUBase_QEDI::withPositions(
    uint32_t count, const quorix::QEDIRegisterValue_t* values) const {
    std::vector<quorix::QEDIRegisterValue_t> records(values, values + count);
    for (quorix::QEDIRegisterValue_t& record : records) record.registerId = positionOf(record.registerId);
    return records;
}

quorix::QEDIReturn_t PPUBase_QEDI::QEDIGetRegisterMap(uint32_t groupId, uint32_t start, uint32_t count,
                                                      uint32_t* outCount, quorix::QEDIRegisterInfo_t* infos) {
    const quorix::QEDIReturn_t result =
        QEDIInterface::QEDIGetRegisterMap(groupId, start, count, outCount, infos);
    // The listing of every group asks each group through this function.
    if (groupId == kEveryGroup) return result;
    if (result == quorix::QEDI_RET_OK && infos != nullptr)
        for (uint32_t i = 0; i < *outCount; ++i) infos[i].registerId = idAt(infos[i].registerId);
    return result;
}

quorix::QEDIReturn_t PPUBase_QEDI::QEDIGetSubRegisters(uint32_t registerId, uint32_t start, uint32_t count,
                                                       uint32_t* outCount, uint32_t* ids) {
    // Both directions are needed: the parent id goes in as a position, and the ids listed by the
    // base come out as offsets.
    const quorix::QEDIReturn_t result =
        QEDIInterface::QEDIGetSubRegisters(positionOf(registerId), start, count, outCount, ids);
    if (result == quorix::QEDI_RET_OK)
        for (uint32_t i = 0; i < *outCount; ++i) ids[i] = idAt(ids[i]);
    return result;
}

quorix::QEDIReturn_t PPUBase_QEDI::QEDIRegisterWrite(uint32_t count,
                                                     const quorix::QEDIRegisterValue_t* values,
                                                     uint32_t* outCount, uint32_t doSideEffects) {
    if (values == nullptr) return QEDIInterface::QEDIRegisterWrite(count, values, outCount, doSideEffects);
    const std::vector<quorix::QEDIRegisterValue_t> records = withPositions(count, values);
    return QEDIInterface::QEDIRegisterWrite(count, records.data(), outCount, doSideEffects);
}

quorix::QEDIReturn_t PPUBase_QEDI::QEDIRegisterRead(uint32_t count, quorix::QEDIRegisterValue_t* values,
                                                    uint32_t* outCount, uint32_t doSideEffects) {
    if (values == nullptr) return QEDIInterface::QEDIRegisterRead(count, values, outCount, doSideEffects);
    std::vector<quorix::QEDIRegisterValue_t> records = withPositions(count, values);
    const quorix::QEDIReturn_t result =
        QEDIInterface::QEDIRegisterRead(count, records.data(), outCount, doSideEffects);
    // Records are copied back whatever the result is, so per-register contents filled in before a
    // failure still reach the caller. The id is saved first, because the record carries the table
    // position.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = values[i].registerId;
        values[i] = records[i];
        values[i].registerId = id;
    }
    return result;
}

AccessFuncResult PPUBase_QEDI::registerReadAccess(uint32_t offset, uint8_t* outBytes, bool doSideEffects) {
    // The debug layer reads a register quietly before it writes it.
    const uint32_t value = doSideEffects ? unit_.readRegister(offset) : unit_.peekRegister(offset);
    std::memcpy(outBytes, &value, sizeof value);
    return 0;
}

// The side-effect flag is unnamed and unused: each write runs the unit's full register write,
// callbacks included.
AccessFuncResult PPUBase_QEDI::registerWriteAccess(uint32_t offset, const uint8_t* inBytes, bool) {
    uint32_t value;
    std::memcpy(&value, inBytes, sizeof value);
    unit_.writeRegister(offset, value);
    return 0;
}

}  // namespace PPUBaseNS
