// The instance's cache of the registry's instance list and the lookups over
// it.

#include <string>
#include <utility>
#include <vector>

#include "opal/instance/opal_instance.h"
#include "opal/instance/opal_instance_select.h"

namespace opal {
namespace r0main {

// The first lookup fetches the whole list and later ones use the cache, so an id missing from a
// filled list throws without asking the registry again. An empty list counts as not fetched. The
// returned reference points into instanceList and must not be kept across clearCachedInstanceData.
const InstanceInfo& OpalInstance::getInstanceInfo(uint64_t instId) {
    if (instanceList.empty()) {
        // Fetched into a local first: if the call throws, the cache stays empty and the next
        // lookup tries again.
        std::vector<InstanceInfo> fetched;
        throwingCaller.instanceRegistry_getList(fetched, std::string(), true);
        instanceList = std::move(fetched);
        // The map holds indexes into instanceList, so the two must be rebuilt and cleared
        // together.
        positionByInstId.clear();
        for (size_t position = 0; position < instanceList.size(); ++position)
            positionByInstId.emplace(instanceList[position].instId, position);
    }
    const auto found = positionByInstId.find(instId);
    if (found != positionByInstId.end()) return instanceList[found->second];
    throw OpalErrorExceptionString(E_unknown_instance_id, "Unknown instance id", std::string());
}

// Looks up instance 0 only to get the cache filled; a list without that id therefore throws here.
const std::vector<InstanceInfo>& OpalInstance::getInstanceList() {
    getInstanceInfo(0);
    return instanceList;
}

std::vector<InstanceInfo> OpalInstance::findInstances(const std::string& pattern) {
    return selectInstances(getInstanceList(), pattern);
}

// Exactly one entry must match. Overlapping words are no conflict, since selectInstances yields an
// entry once however many words fit it.
InstanceInfo OpalInstance::getInstanceInfoByPattern(const std::string& pattern) {
    std::vector<InstanceInfo> found = findInstances(pattern);
    if (found.empty()) {
        throw OpalErrorExceptionString(E_unknown_instance_name,
                                       "No instance matched the pattern '" + pattern + "'", std::string());
    }
    if (found.size() > 1) {
        throw OpalErrorExceptionString(E_unknown_instance_name,
                                       "More than one instance matched the pattern '" + pattern + "'",
                                       std::string());
    }
    return std::move(found.front());
}

uint64_t OpalInstance::getInstanceIdByPattern(const std::string& pattern) {
    return getInstanceInfoByPattern(pattern).instId;
}

// An OpalErrorException, from an unknown id or from the fetch, is replaced by a made-up name: 7
// gives "instance.7".
std::string OpalInstance::getInstanceName(uint64_t instId) {
    try {
        return getInstanceInfo(instId).instName;
    } catch (const OpalErrorException&) {
        return instId == 0 ? "framework.GlobalInstance" : "instance." + std::to_string(instId);
    }
}

// Does not fetch, so until the list is loaded the result is an empty string.
std::string OpalInstance::getCachedInstanceName(uint64_t instId) const {
    const auto found = positionByInstId.find(instId);
    return found == positionByInstId.end() ? std::string() : instanceList[found->second].instName;
}

void OpalInstance::clearCachedInstanceData() {
    instanceList.clear();
    positionByInstId.clear();
    instanceCaches.clear();
}

InstanceCache& OpalInstance::getInstanceCache(uint64_t instId) {
    return instanceCaches[instId];
}

}  // namespace r0main
}  // namespace opal
