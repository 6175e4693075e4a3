/*
 * Builds and looks up the resource model that the add-on's request handlers serve. Resources sit
 * in one list where an entry's id is its position, and groups hold lists of those ids, so every
 * lookup by id is a plain index. The owning component first selects a group and then adds
 * resources; the current group and the next sub-resource id carry over from one call to the next.
 * Groups are found through a map from name to position.
 */
#include "opal/services/opal_instance_resource.h"

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_text_utils.h"

namespace opal {
namespace r0main {

OpalInstanceResource::OpalInstanceResource(OpalInstance* instance) {
    if (instance) attach(instance);
}

// The instance must not be null here; only the constructor checks for that. The pointer and the
// logger name are set before the registration, so they stay set when a registration throws.
void OpalInstanceResource::attach(OpalInstance* instance) {
    instance_ = instance;
    logger.name = instance->getInstName();
    registerAddonFunctions(*instance, this, kFunctions, "OpalInstanceResource");
}

void OpalInstanceResource::beginResourceGroup(const std::string& name, const std::string& description,
                                              uint64_t startSubRscId, const std::string& cname) {
    const auto known = groupIndexByName_.find(name);
    if (known != groupIndexByName_.end()) {
        // The group is remembered by position, not by pointer, because a later push_back may move
        // the vector's elements.
        currentGroup_ = known->second;
    } else {
        currentGroup_ = groups_.size();
        groups_.push_back({name, cname.empty() ? makeCanonicalName(name) : cname, description, {}});
        groupIndexByName_.emplace(name, currentGroup_);
    }
    // This runs for a known group too: reopening one without a start id sets all ones, and the
    // resources added next get no sub-resource id.
    nextSubRscId_ = startSubRscId;
}

ResourceEntry* OpalInstanceResource::addResource(const std::string& type, const std::string& name,
                                                 const std::string& description) {
    ResourceEntry& entry = resources_.emplace_back();
    // The entry is already in the list, so the first one gets id 0. Lookups by id index the list
    // directly and depend on this, so entries must not be removed or reordered.
    entry.rscId = resources_.size() - 1;
    entry.name = name;
    entry.cname = makeCanonicalName(name);
    entry.description = description;
    entry.type = type;
    entry.subRscId = nextSubRscId_;
    // All ones means no sub-resource id and must stay as it is, since an increment would wrap it
    // to 0. With a start of 5, the resources get 5, 6, 7 and so on.
    if (nextSubRscId_ != ~uint64_t{0}) ++nextSubRscId_;
    if (currentGroup_ == kNoGroup) {
        throw OpalInternalError(
            "Please call OpalInstanceResource::beginResourceGroup() before calling addResource(). All "
            "resources "
            "must be in (at least one) resource group.");
    }
    groups_[currentGroup_].resourceList.push_back(entry.rscId);
    return &entry;
}

ResourceEntry* OpalInstanceResource::getResourceInfo(uint64_t rscId) {
    return rscId < resources_.size() ? &resources_[rscId] : nullptr;
}

void OpalInstanceResource::setTag(uint64_t rscId, const std::string& tag) {
    ResourceEntry* entry = getResourceInfo(rscId);
    if (!entry) throw OpalInternalError("setTag(" + std::to_string(rscId) + "): Unknown resource id");
    entry->tags[tag] = OpalValue::fromBool(true);
}

const ResourceGroupInfo* OpalInstanceResource::findGroup(const std::string& name) const {
    const auto found = groupIndexByName_.find(name);
    // The pointer leads into a vector, so it holds only until the next new group is added; unlike
    // resource entries, groups may move.
    return found == groupIndexByName_.end() ? nullptr : &groups_[found->second];
}

}  // namespace r0main
}  // namespace opal
