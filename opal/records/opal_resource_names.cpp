#include <utility>

#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_resource_info.h"

namespace opal {
namespace r0main {

std::string ResourceInfo::getFullName() const {
    return groupName + "." + (lookupName.empty() ? name : lookupName);
}

std::map<uint64_t, size_t> buildResourceIdToIndex(std::vector<ResourceInfo>& list) {
    std::map<uint64_t, size_t> indexOf;
    for (size_t i = 0; i < list.size(); ++i) {
        ResourceInfo& info = list[i];
        info.lookupName = info.name;
        info.lookupCname = info.cname;
        if (info.rscId != kAllOnes) indexOf[info.rscId] = i;
    }
    auto parentOf = [&](size_t i, size_t& parent) {
        const auto found = indexOf.find(list[i].parentRscId);
        if (found == indexOf.end()) return false;
        parent = found->second;
        return true;
    };

    // Each record is marked before its parent is looked at, so a chain of
    // parents is walked once and a cycle ends at the record met again. The
    // names are then prefixed from the topmost parent down.
    std::vector<bool> visited(list.size(), false);
    std::vector<std::pair<size_t, size_t>> chain;  // (record, its parent)
    for (size_t i = 0; i < list.size(); ++i) {
        chain.clear();
        size_t j = i;
        size_t parent = 0;
        while (!visited[j]) {
            visited[j] = true;
            if (!parentOf(j, parent)) break;
            chain.emplace_back(j, parent);
            j = parent;
        }
        for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
            ResourceInfo& child = list[link->first];
            const ResourceInfo& up = list[link->second];
            child.lookupName = up.lookupName + "." + child.lookupName;
            child.lookupCname = up.lookupCname + "_" + child.lookupCname;
        }
    }
    return indexOf;
}

void computeHierarchicalNames(std::vector<ResourceInfo>& list) {
    buildResourceIdToIndex(list);
}

void applyHierarchicalNames(std::vector<ResourceInfo>& list) {
    computeHierarchicalNames(list);
    for (ResourceInfo& info : list) {
        info.name = info.lookupName;
        info.cname = info.lookupCname;
    }
}

}  // namespace r0main
}  // namespace opal
