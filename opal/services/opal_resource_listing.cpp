// The resource add-on's descriptions: the resources, the groups and one
// resource by group and name.
#include "opal/records/opal_record_codec.h"
#include "opal/services/opal_instance_resource.h"
#include "opal/services/opal_resource_keys.h"

namespace opal {
namespace r0main {

using namespace resourcekeys;

// Both arguments are optional and narrow the list together. The flags record whether each was
// given, because the value alone cannot tell: 0 is a valid resource id.
void OpalInstanceResource::resource_getList(OpalReceivedRequest& request) {
    uint64_t rscId = 0;
    std::string groupName;
    const bool hasId = request.getArgU64(kRscId, rscId);
    const bool hasGroup = request.getArgString(kGroup, groupName);
    // The id is checked before the group, so a request with both unknown gets the resource id
    // error. Both checks come before answerResult, which begins the success response and sends it.
    if (hasId && rscId >= resources_.size()) {
        answerError(*instance_, request, E_unknown_resource_id, "Unknown resource id.");
        return;
    }
    const ResourceGroupInfo* group = hasGroup ? findGroup(groupName) : nullptr;
    if (hasGroup && !group) {
        answerError(*instance_, request, E_unknown_resource_group, "Unknown resource group.");
        return;
    }
    answerResult(*instance_, request, [&](OpalWordJsonWriter& out) {
        RecordArrayWriter array(out);
        auto add = [&](uint64_t id) {
            const ResourceEntry& entry = resources_[id];
            // A hidden resource, or one outside the given group, is skipped without an error. With
            // a group holding ids 2 and 5, rscId 3 passes the range check and yields an empty
            // list, while rscId 5 yields one element.
            if (entry.isHidden || (hasId && id != rscId)) return;
            writeResourceInfo(out, entry);
            // Counted only after an element has been written, so that skipped resources do not
            // enter the count.
            array.countElement();
        };
        if (group) {
            for (uint64_t id : group->resourceList) add(id);
        } else {
            for (uint64_t id = 0; id < resources_.size(); ++id) add(id);
        }
    });
}

void OpalInstanceResource::resource_getListOfResourceGroups(OpalReceivedRequest& request) {
    answerResult(*instance_, request, [&](OpalWordJsonWriter& out) {
        RecordArrayWriter array(out);
        // A filtered copy that is reused for each group; the stored groups keep their hidden ids,
        // since other lookups go through the same lists.
        ResourceGroupInfo shown;
        for (const ResourceGroupInfo& group : groups_) {
            shown.name = group.name;
            shown.cname = group.cname;
            shown.description = group.description;
            // Without this, the ids of the previous group would show up in the next one.
            shown.resourceList.clear();
            for (uint64_t id : group.resourceList) {
                // A group holding 0, 1 and 2 with 1 hidden is shown as 0 and 2. A group whose
                // resources are all hidden is still listed, with an empty list.
                if (!resources_[id].isHidden) shown.resourceList.push_back(id);
            }
            writeResourceGroupInfo(out, shown);
            array.countElement();
        }
    });
}

// Both arguments are read before the lookup, so a missing one leaves as an exception before any
// group is searched.
void OpalInstanceResource::resource_getResourceInfo(OpalReceivedRequest& request) {
    std::string name;
    std::string groupName;
    request.getMandatoryArg(kName, name);
    request.getMandatoryArg(kGroup, groupName);
    const ResourceGroupInfo* group = findGroup(groupName);
    if (!group) {
        answerError(*instance_, request, E_unknown_resource_group, "Unknown resource group.");
        return;
    }
    const ResourceEntry* found = nullptr;
    // The loop runs to the end without a break, so a later match replaces an earlier one: if ids 3
    // and 7 share the name, 7 is answered. The name is matched exactly, and isHidden is not
    // consulted here, unlike in the two listings.
    for (uint64_t id : group->resourceList) {
        if (resources_[id].name == name) found = &resources_[id];
    }
    if (!found) {
        answerError(*instance_, request, E_unknown_resource_name, "Unknown resource name.");
        return;
    }
    // The lambda may capture by reference because answerResult calls it before returning.
    answerResult(*instance_, request, [&](OpalWordJsonWriter& out) { writeResourceInfo(out, *found); });
}

}  // namespace r0main
}  // namespace opal
