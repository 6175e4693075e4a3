// Memory spaces and resources of other instances by name: the per-target
// cache filled once, the lookup keys of the resources and the resolution of
// resource specs.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "opal/core/opal_text_utils.h"
#include "opal/instance/opal_instance.h"
#include "opal/records/opal_record_codec.h"

namespace opal {
namespace r0main {

namespace {

constexpr OpalPreEncodedKey kLookupNameKey("name");
constexpr OpalPreEncodedKey kLookupGroupKey("group");
const char kRscIdPrefix[] = "rscId:";
const char kCanonicalMsnPrefix[] = "cmn:";
const char kSpaceIdPrefix[] = "id:";

// The number after prefix when text begins with it (base 0, as strtoull).
bool numberAfter(const std::string& text, const char* prefix, uint64_t& number) {
    if (!startsWith(text, prefix)) return false;
    // Base 0 lets the text choose the notation: "rscId:16" and "rscId:0x10" both give 16,
    // "rscId:020" as well. Without the prefix, number keeps its old value.
    number = std::strtoull(text.c_str() + std::char_traits<char>::length(prefix), nullptr, 0);
    return true;
}

// The result of a request without arguments, read as an Array of records.
template <class T, class Read>
std::vector<T> fetchList(OpalCaller& caller, const char* method, uint64_t instId, Read read) {
    OpalOutgoingRequest request;
    request.beginRequest(method, instId);
    // The callers in this file pass the throwing caller, so an error response leaves as an
    // exception and no empty list is cached in place of the real one.
    caller.sendRequest(request);
    std::vector<T> list;
    readRecordArray(request.result, list, read);
    return list;
}

// The keys that name the resource by itself, each under prefix (empty, or a
// group name and ".").
void addResourceKeys(InstanceCache& cache, const ResourceInfo& resource, const std::string& prefix) {
    // With prefix "Core." and lookupName "PC" the key is "Core.PC", and a tag t gives
    // "Core.tag:t". Assignment overwrites: where two resources share a key, the one added last
    // holds it.
    cache.resourceSpecs[prefix + resource.lookupName] = resource.rscId;
    for (const auto& tag : resource.tags) cache.resourceSpecs[prefix + "tag:" + tag.first] = resource.rscId;
}

// Marked noreturn because resolveResourceSpec ends in this call without returning a value.
[[noreturn]] void refuseSpec(const std::string& spec, const std::string& reason) {
    throw OpalErrorExceptionString(E_unknown_resource_name, "resourceSpec '" + spec + "' " + reason,
                                   std::string());
}

}  // namespace

InstanceCache& OpalInstance::loadMemorySpaces(uint64_t instId) {
    InstanceCache& cache = getInstanceCache(instId);
    // An empty list stands for "not loaded yet", so a target that reports no memory spaces is
    // asked again at each call.
    if (cache.memorySpaces.empty()) {
        cache.memorySpaces =
            fetchList<MemorySpaceInfo>(throwingCaller, "memory_getMemorySpaces", instId, readMemorySpaceInfo);
    }
    return cache;
}

const std::vector<MemorySpaceInfo>& OpalInstance::getMemorySpaces(uint64_t instId) {
    return loadMemorySpaces(instId).memorySpaces;
}

const MemorySpaceInfo& OpalInstance::getMemorySpaceByCanonicalMsn(uint64_t instId, uint64_t canonicalMsn) {
    for (const MemorySpaceInfo& space : getMemorySpaces(instId)) {
        if (space.canonicalMsn == canonicalMsn) return space;
    }
    throw OpalErrorExceptionString(
        E_unknown_memory_space_id,
        "unknown memory space with canonicalMsn " + formatHexNumber(canonicalMsn, 0, true, true),
        std::string());
}

uint64_t OpalInstance::getMemorySpaceIdByCanonicalMsn(uint64_t instId, uint64_t canonicalMsn) {
    return getMemorySpaceByCanonicalMsn(instId, canonicalMsn).spaceId;
}

const MemorySpaceInfo& OpalInstance::getMemorySpaceByName(uint64_t instId, const std::string& name) {
    uint64_t number = 0;
    // The three readings are tried on one space before the next is looked at, so the first space
    // in list order that fits in any way wins. "id:3" finds the space whose spaceId is 3, unless
    // an earlier one bears "id:3" as its name.
    for (const MemorySpaceInfo& space : getMemorySpaces(instId)) {
        if (space.name == name) return space;
        if (numberAfter(name, kCanonicalMsnPrefix, number) && number == space.canonicalMsn) return space;
        if (numberAfter(name, kSpaceIdPrefix, number) && number == space.spaceId) return space;
    }
    throw OpalErrorExceptionString(E_unknown_memory_space_id, "unknown memory space '" + name + "'",
                                   std::string());
}

uint64_t OpalInstance::getMemorySpaceIdByName(uint64_t instId, const std::string& name) {
    return getMemorySpaceByName(instId, name).spaceId;
}

// Fills the cache in a fixed order: both lists are fetched, then each resource gets its index and
// its plain keys, and the groups come last because they find their members through
// resourceIdToIndex.
InstanceCache& OpalInstance::loadResources(uint64_t instId) {
    InstanceCache& cache = getInstanceCache(instId);
    // Non-empty resources mark the cache as loaded. They are stored only after both requests have
    // succeeded, so a throw before that lets the next call start over.
    if (!cache.resources.empty()) return cache;
    cache.resourceGroups = fetchList<ResourceGroupInfo>(throwingCaller, "resource_getListOfResourceGroups",
                                                        instId, readResourceGroupInfo);
    std::vector<ResourceInfo> resources =
        fetchList<ResourceInfo>(throwingCaller, "resource_getList", instId, readResourceInfo);
    // Runs on the complete list before it is stored, and before lookupName is used for the keys
    // below.
    computeHierarchicalNames(resources);
    cache.resources = std::move(resources);
    for (size_t index = 0; index < cache.resources.size(); ++index) {
        const ResourceInfo& resource = cache.resources[index];
        // An index rather than a pointer, since it stays right when resolveResourceSpec appends to
        // the vector.
        cache.resourceIdToIndex[resource.rscId] = index;
        addResourceKeys(cache, resource, std::string());
        if (resource.hasRegisterInfo && resource.registerInfo.hasCanonicalRn) {
            // The number is spelled in decimal: canonicalRn 32 gives the key "crn:32", and
            // "crn:0x20" is not a key.
            cache.resourceSpecs["crn:" + std::to_string(resource.registerInfo.canonicalRn)] = resource.rscId;
        }
    }
    for (const ResourceGroupInfo& group : cache.resourceGroups) {
        for (uint64_t rscId : group.resourceList) {
            const auto found = cache.resourceIdToIndex.find(rscId);
            // A group naming an unlisted resource costs only that entry: it is logged and skipped,
            // and the rest of the target stays usable.
            if (found == cache.resourceIdToIndex.end()) {
                logger.error(
                    "resource_getListOfResourceGroups() returned resourceId %llu which was not returned by "
                    "resource_getList() (group %s) (reading this resource will fail with "
                    "E_unknown_resource_id)\n",
                    static_cast<unsigned long long>(rscId), group.name.c_str());
                continue;
            }
            if (found->second >= cache.resources.size()) {
                logger.error(
                    "Internal error: resourceIdToIndex[] is inconsistent (it contains an entry for "
                    "resourceId %llu which points to out of range index %llu (group %s)\n",
                    static_cast<unsigned long long>(rscId), static_cast<unsigned long long>(found->second),
                    group.name.c_str());
                continue;
            }
            ResourceInfo& resource = cache.resources[found->second];
            // A resource in several groups gets keys under each of them, but its groupName comes
            // from the first such group, and only if it had none.
            addResourceKeys(cache, resource, group.name + ".");
            if (resource.groupName.empty()) resource.groupName = group.name;
        }
    }
    return cache;
}

const std::vector<ResourceGroupInfo>& OpalInstance::getResourceGroups(uint64_t instId) {
    return loadResources(instId).resourceGroups;
}

const std::vector<ResourceInfo>& OpalInstance::getResources(uint64_t instId) {
    return loadResources(instId).resources;
}

// The reference points into the cache's vector and lasts until that grows, which
// resolveResourceSpec can cause for the same target. Ids are looked up in the cache alone; the
// target is not asked about an unknown one.
const ResourceInfo& OpalInstance::getResourceInfo(uint64_t instId, uint64_t rscId) {
    const InstanceCache& cache = loadResources(instId);
    const auto found = cache.resourceIdToIndex.find(rscId);
    if (found == cache.resourceIdToIndex.end() || found->second >= cache.resources.size()) {
        throw OpalErrorExceptionString(E_unknown_resource_id, "unknown resource id " + std::to_string(rscId),
                                       std::string());
    }
    return cache.resources[found->second];
}

// Tries the cheap and exact readings first: specs resolved before, then a key spelled exactly so,
// then "rscId:" with a number, then the spec as a pattern over the keys, and last a question to
// the target. An exact key therefore wins even where the same text would match several keys as a
// pattern.
uint64_t OpalInstance::resolveResourceSpec(uint64_t instId, const std::string& spec) {
    InstanceCache& cache = loadResources(instId);
    const auto resolved = cache.resolvedSpecs.find(spec);
    if (resolved != cache.resolvedSpecs.end()) return resolved->second;
    const auto key = cache.resourceSpecs.find(spec);
    if (key != cache.resourceSpecs.end()) return cache.resolvedSpecs[spec] = key->second;
    uint64_t rscId = 0;
    // The number is returned without a look at the list; getResourceInfo refuses an id that is not
    // there.
    if (numberAfter(spec, kRscIdPrefix, rscId)) return rscId;

    const uint64_t* matched = nullptr;
    for (const auto& candidate : cache.resourceSpecs) {
        if (!wildcardMatch(spec, candidate.first)) continue;
        if (!matched) {
            // One resource has several keys, so ambiguity is judged by id and not by the number of
            // matches: "PC" and "Core.PC" both leading to id 7 are one answer, while a further
            // match with id 9 is refused.
            matched = &candidate.second;
        } else if (candidate.second != *matched) {
            refuseSpec(spec, "matches more than one resource (" +
                                 getResourceInfo(instId, *matched).getFullName() + " and " +
                                 getResourceInfo(instId, candidate.second).getFullName() + ")");
        }
    }
    // Not remembered in resolvedSpecs: a pattern is matched anew each time and so takes account of
    // keys added since.
    if (matched) return *matched;

    // "group.name" that the lists do not hold: the target may know it.
    const size_t dot = spec.find('.');
    // Cut at the first dot, with text needed on both sides: "a.b.c" asks for name "b.c" in group
    // "a", while ".x" and "x." go straight to the refusal.
    if (dot != std::string::npos && dot > 0 && dot + 1 < spec.size()) {
        OpalOutgoingRequest request;
        request.beginRequest("resource_getResourceInfo", instId);
        request.getParams().addString(kLookupNameKey, spec.substr(dot + 1));
        request.getParams().addString(kLookupGroupKey, spec.substr(0, dot));
        // An error response gives false here, so the caller sees E_unknown_resource_name with its
        // spec instead of the target's own error.
        if (reportingCaller.sendRequest(request)) {
            ResourceInfo found;
            bool readable = true;
            try {
                readResourceInfo(request.result, found);
            } catch (const OpalErrorException&) {
                // A record that cannot be read counts as no match, and the cache is left as it
                // was.
                readable = false;
            }
            if (readable) {
                found.groupName = spec.substr(0, dot);
                // Taken before the push_back, when the size is still the index the new element
                // will get. The append may move the vector, which ends references handed out
                // earlier.
                cache.resourceIdToIndex[found.rscId] = cache.resources.size();
                cache.resources.push_back(std::move(found));
                const uint64_t id = cache.resources.back().rscId;
                // The first entry lets later patterns match this resource too, the second answers
                // the same spec without another request.
                cache.resourceSpecs[spec] = id;
                cache.resolvedSpecs[spec] = id;
                return id;
            }
        }
    }
    refuseSpec(spec, "does not match any resource");
}

const ResourceInfo& OpalInstance::getResourceInfoBySpec(uint64_t instId, const std::string& spec) {
    return getResourceInfo(instId, resolveResourceSpec(instId, spec));
}

}  // namespace r0main
}  // namespace opal
