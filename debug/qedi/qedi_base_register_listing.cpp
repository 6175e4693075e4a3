// Register groups, register maps and sub-registers for debuggers, with the
// one-time import of the subcomponents' registers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "debug/core/text_field.h"
#include "debug/qedi/qedi_base.h"

namespace loom {

namespace {

// Lists register groups, a group's registers and a register's parts for a debugger, from `start`
// on and at most `count` at a time. Own groups and registers come first in the numbering and
// imported ones follow, so an index into groupForwards or registerForwards is the id a debugger
// sees. importSubcomponentMaps fills the imported part once; the queries then ask the owner in its
// own numbering and renumber the answer. Own registers have to be added before the import, or the
// ids no longer line up. An unknown id gives an empty list and an OK result.
constexpr uint32_t kAllRegisterGroups = 0xFFFFFFFFu;

// "<instance>.<child>" without its first dotted component, plus "."; empty
// for a key without a dot.
std::string importedGroupPrefix(const std::string& subcomponentKey) {
    // "soc.cluster.core0" becomes "cluster.core0.", with the dot at the end ready for a group name
    // to follow.
    const std::size_t dot = subcomponentKey.find('.');
    return dot == std::string::npos ? std::string() : subcomponentKey.substr(dot + 1) + ".";
}

// Removes from every prefix their longest common prefix, cut back to its
// last "."; nothing when that has no ".".
void cutCommonGroupPrefix(std::vector<QEDIForwardRecord>::iterator first,
                          std::vector<QEDIForwardRecord>::iterator last) {
    if (first == last) {
        return;
    }
    std::string common = first->prefix;
    for (auto group = first; group != last; ++group) {
        const auto differ =
            std::mismatch(common.begin(), common.end(), group->prefix.begin(), group->prefix.end());
        // `common` can only shrink: after each group it holds what all the prefixes so far begin
        // with.
        common.erase(differ.first, common.end());
    }
    // Cutting at a dot keeps names whole: "cluster.core0." and "cluster.core1." share
    // "cluster.core", but only "cluster." is removed, which leaves "core0." and "core1.". If all
    // the prefixes are the same, they are removed completely.
    const std::size_t lastDot = common.rfind('.');
    if (lastDot == std::string::npos) {
        return;
    }
    for (auto group = first; group != last; ++group) {
        group->prefix.erase(0, lastDot + 1);
    }
}

}  // namespace

void QEDIBase::importSubcomponentMaps() {
    if (subcomponentRegistersImported) {
        return;
    }
    // Set before any subcomponent is asked, so that a nested call during the import returns at
    // once and does not import everything twice.
    subcomponentRegistersImported = true;
    const std::size_t firstImportedGroup = groupForwards.size();
    for (const auto& [key, child] : subcomponentInterfaces) {
        if (key == instanceName) {
            continue;
        }
        quorix::QEDITargetFeatures_t features;
        // A subcomponent that cannot give its features adds neither groups nor memory spaces; the
        // others are still imported.
        if (child->QEDIGetTargetFeatures(&features) != quorix::QEDI_RET_OK) {
            continue;
        }
        const std::string prefix = importedGroupPrefix(key);
        std::vector<quorix::QEDIRegisterGroup_t> groups(features.registerGroupCount);
        uint32_t groupCount = 0;
        if (!groups.empty()) {
            child->QEDIGetRegisterGroups(0, features.registerGroupCount, &groupCount, groups.data());
        }
        // Bounded by both the reported count and the buffer, as the subcomponent's count may
        // differ from the one in its features.
        for (uint32_t p = 0; p < std::min<std::size_t>(groupCount, groups.size()); ++p) {
            groupForwards.push_back({prefix, p, child, 0});
            ++targetFeatures.registerGroupCount;
            // Taken before the group's registers are appended, so it is the id of the first of
            // them. With 10 registers known, imported groups of 4 and 3 registers get the bases 10
            // and 14.
            groupRegisterIdBase.push_back(static_cast<uint32_t>(registerForwards.size()));
            std::vector<quorix::QEDIRegisterInfo_t> infos(groups[p].registerCount);
            uint32_t registerCount = 0;
            if (!infos.empty()) {
                child->QEDIGetRegisterMap(p, 0, groups[p].registerCount, &registerCount, infos.data());
            }
            registerCount = std::min<uint32_t>(registerCount, groups[p].registerCount);
            for (uint32_t r = 0; r < registerCount; ++r) {
                // The last value is the number of registers from this one to the end of its group:
                // 3, 2, 1 for a group of three. forwardedRegisterBatch uses it as the limit of a
                // batch.
                registerForwards.push_back({std::string(), infos[r].registerId, child, registerCount - r});
            }
        }
        importMemorySpaces(*child, features.memorySpaceCount, prefix);
    }
    // Starts at the first imported group because own groups have an empty prefix, which would
    // leave nothing in common to cut.
    cutCommonGroupPrefix(groupForwards.begin() + static_cast<std::ptrdiff_t>(firstImportedGroup),
                         groupForwards.end());
}

quorix::QEDIReturn_t QEDIBase::QEDIGetRegisterGroups(uint32_t start, uint32_t count, uint32_t* outCount,
                                                     quorix::QEDIRegisterGroup_t* groups) {
    if (outCount == nullptr || groups == nullptr) {
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    }
    *outCount = 0;
    refreshCaches();
    if (start >= targetFeatures.registerGroupCount) {
        return quorix::QEDI_RET_OK;
    }
    uint32_t written = 0;
    for (uint64_t groupId = start; written < count && groupId < groupRegisters.size(); ++groupId) {
        // The groups are keyed by name, so an id has to be searched for. The search finds an entry
        // for each id in this range, since AddRegister creates the name entry and the
        // groupRegisters slot together.
        const auto own =
            std::find_if(registerGroupsByName.begin(), registerGroupsByName.end(),
                         [groupId](const auto& named) { return named.second.groupId == groupId; });
        quorix::QEDIRegisterGroup_t record;
        record.groupId = own->second.groupId;
        copyToField1024(record.name, own->first.c_str());
        record.registerCount = own->second.registerCount;
        copyToField1024(record.description, own->first.c_str());
        record.propertiesFlag = own->second.propertiesFlag;
        // Copies the field bytes only, so anything past them in the caller's record is left as it
        // was.
        std::memcpy(static_cast<void*>(&groups[written++]), &record, quorix::kRegisterGroupFieldBytes);
    }
    if (subcomponentRegistersImported) {
        // groupForwards has an empty record for each own group, so start + written works as one
        // index over both kinds. With 3 own groups and a start of 1, the loop above writes 2 and
        // this one goes on at index 3, the first imported group.
        for (; written < count && start + uint64_t{written} < groupForwards.size(); ++written) {
            const QEDIForwardRecord& forward = groupForwards[start + written];
            quorix::QEDIRegisterGroup_t& group = groups[written];
            uint32_t answered = 0;
            // The listing stops at the first group that cannot be fetched; skipping it would put
            // later groups at positions that do not match their ids.
            if (forward.owner == nullptr ||
                forward.owner->QEDIGetRegisterGroups(forward.originalIndex, 1, &answered, &group) !=
                    quorix::QEDI_RET_OK ||
                answered == 0) {
                break;
            }
            group.groupId = start + written;
            // The new name is built from the owner's description, not its name. The length is
            // bounded because a full text field may have no terminator.
            const std::string text =
                forward.prefix +
                std::string(group.description, strnlen(group.description, quorix::kTextFieldSize));
            copyToField1024(group.name, text.c_str());
            copyToField1024(group.description, text.c_str());
        }
    }
    *outCount = written;
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetRegisterMap(uint32_t groupId, uint32_t start, uint32_t count,
                                                  uint32_t* outCount, quorix::QEDIRegisterInfo_t* infos) {
    if (outCount == nullptr || infos == nullptr) {
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    }
    *outCount = 0;
    refreshCaches();
    if (groupId == kAllRegisterGroups) {
        // Every group's registers in group order, a register in two groups
        // twice; each group gives the part of it that [start, start + count) covers.
        std::vector<quorix::QEDIRegisterGroup_t> groups(targetFeatures.registerGroupCount);
        uint32_t groupCount = 0;
        if (!groups.empty()) {
            QEDIGetRegisterGroups(0, static_cast<uint32_t>(groups.size()), &groupCount, groups.data());
        }
        // 64 bits wide, so that a caller may pass a very large count to mean everything up to the
        // end.
        const uint64_t end = uint64_t{start} + count;
        uint64_t groupStart = 0;
        uint32_t written = 0;
        for (uint32_t g = 0; g < groupCount; ++g) {
            const uint64_t groupEnd = groupStart + groups[g].registerCount;
            // With groups of 4 and 6 registers, start 3 and count 4 cover positions 3 to 6: the
            // first group gives 1 register from its position 3, the second gives 3 from its
            // position 0.
            if (groupEnd > start && groupStart < end) {
                const uint64_t first = std::max<uint64_t>(start, groupStart);
                const uint64_t last = std::min(end, groupEnd);
                uint32_t fetched = 0;
                const quorix::QEDIReturn_t result =
                    QEDIGetRegisterMap(groups[g].groupId, static_cast<uint32_t>(first - groupStart),
                                       static_cast<uint32_t>(last - first), &fetched, infos + written);
                if (result != quorix::QEDI_RET_OK) {
                    return result;
                }
                written += fetched;
            }
            // Advances by the group's full size even when nothing was fetched, since positions are
            // counted over all groups.
            groupStart = groupEnd;
        }
        *outCount = written;
        return quorix::QEDI_RET_OK;
    }
    if (groupId >= targetFeatures.registerGroupCount) {
        return quorix::QEDI_RET_OK;
    }
    if (groupId < groupRegisters.size()) {
        const std::vector<uint32_t>& members = groupRegisters[groupId];
        uint32_t written = 0;
        // `start` is a position in the group's member list, not a register id.
        for (uint64_t position = start; written < count && position < members.size(); ++position) {
            infos[written++] = registerInfoOf(members[position]);
        }
        *outCount = written;
        return quorix::QEDI_RET_OK;
    }
    if (!subcomponentRegistersImported || groupId >= groupRegisterIdBase.size()) {
        return quorix::QEDI_RET_OK;
    }
    const QEDIForwardRecord& forward = groupForwards[groupId];
    uint32_t answered = 0;
    const quorix::QEDIReturn_t result =
        forward.owner->QEDIGetRegisterMap(forward.originalIndex, start, count, &answered, infos);
    if (result != quorix::QEDI_RET_OK) {
        return result;
    }
    answered = std::min(answered, count);
    for (uint32_t i = 0; i < answered; ++i) {
        // Replaces the owner's ids. It works because the import appended a group's registers in
        // the owner's order without gaps: base 14 and start 1 give 15, 16 and so on.
        infos[i].registerId = groupRegisterIdBase[groupId] + start + i;
    }
    *outCount = answered;
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetSubRegisters(uint32_t registerId, uint32_t start, uint32_t count,
                                                   uint32_t* outCount, uint32_t* ids) {
    if (outCount == nullptr || ids == nullptr) {
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    }
    *outCount = 0;
    refreshCaches();
    if (registerId < registerTable.size()) {
        const QEDIRegisterIndex::Registers list = registersById.of(registerTable[registerId].registerNumber);
        uint32_t written = 0;
        // Position 0 is the whole register itself, so the parts begin one further on. The 64-bit
        // sum keeps the largest `start` from wrapping back to 0.
        for (uint64_t position = uint64_t{start} + 1; written < count && position < list.size(); ++position) {
            ids[written++] = list[position];
        }
        *outCount = written;
        return quorix::QEDI_RET_OK;
    }
    if (!subcomponentRegistersImported || registerId >= registerForwards.size()) {
        return quorix::QEDI_RET_OK;
    }
    const QEDIForwardRecord& forward = registerForwards[registerId];
    uint32_t answered = 0;
    const quorix::QEDIReturn_t result =
        forward.owner->QEDIGetSubRegisters(forward.originalIndex, start, count, &answered, ids);
    if (result != quorix::QEDI_RET_OK) {
        return result;
    }
    answered = std::min(answered, count);
    for (uint32_t i = 0; i < answered; ++i) {
        // Shifts the owner's ids by the distance between the two numberings: if register 12 there
        // is 40 here, its parts 13 and 14 become 41 and 42. When the id here is the smaller one,
        // the unsigned difference wraps and the addition wraps it back.
        ids[i] += registerId - forward.originalIndex;
    }
    *outCount = answered;
    return quorix::QEDI_RET_OK;
}

}  // namespace loom
