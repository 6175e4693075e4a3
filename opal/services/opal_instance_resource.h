#pragma once
// The resource add-on: the registers and parameters of one instance in named
// groups, their descriptions, and their values read and written through two
// delegates per resource that the owning component installs.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_received_request.h"
#include "opal/records/opal_resource_group_info.h"
#include "opal/records/opal_resource_info.h"
#include "opal/records/opal_resource_read_result.h"
#include "opal/services/opal_addon_frame.h"
#include "opal/services/opal_delegate.h"

namespace opal {
namespace r0main {

// What a write delegate is given for one resource; both pointers are valid
// during the call only.
struct ResourceWriteValue {
    // The resource's first word in the request's "data" (it owns
    // ceil(bitWidth / 64) words from there); null for "string" and "noValue".
    const uint64_t* data = nullptr;
    // The resource's element of the request's "strings"; null unless the type
    // is "string".
    const std::string* string = nullptr;
};

// A numeric resource's delegate appends ceil(bitWidth / 64) words to data
// (and, if it likes, as many to undefinedBits); a "string" resource's one
// string to strings.
using ResourceReadDelegate = OpalDelegate<const ResourceInfo&, ResourceReadResult&>;
using ResourceWriteDelegate = OpalDelegate<const ResourceInfo&, const ResourceWriteValue&>;

// The description of one resource followed by its delegates, which receive
// the entry itself as the description.
struct ResourceEntry : ResourceInfo {
    ResourceReadDelegate readDelegate;
    ResourceWriteDelegate writeDelegate;
};

// Set up by the owning component before requests arrive; the handlers run on
// the thread that delivers the instance's requests. No lock.
class OpalInstanceResource {
public:
    // The functions attach registers, in order.
    static const OpalAddonFunction<OpalInstanceResource> kFunctions[5];

    // Attaches when an instance is given.
    explicit OpalInstanceResource(OpalInstance* instance = nullptr);
    OpalInstanceResource(const OpalInstanceResource&) = delete;
    OpalInstanceResource& operator=(const OpalInstanceResource&) = delete;

    // Stores the instance, names the logger after it and registers the five
    // functions; a second attach to one instance fails at its first
    // registration.
    void attach(OpalInstance* instance);

    // Makes the group current, creating it first when the name is new (with
    // cname, or the canonical form of the name when cname is empty); a known
    // group keeps its cname and description. Sub-resource ids count on from
    // startSubRscId (all ones: none).
    void beginResourceGroup(const std::string& name, const std::string& description,
                            uint64_t startSubRscId = ~uint64_t{0}, const std::string& cname = std::string());
    // Appends a resource to the current group; its id is its position. The
    // entry keeps its address for the add-on's life. Without a current group
    // the entry is kept in no group and OpalInternalError is thrown.
    ResourceEntry* addResource(const std::string& type, const std::string& name,
                               const std::string& description);
    // Null beyond the list.
    ResourceEntry* getResourceInfo(uint64_t rscId);
    // Sets the tag to true; an unknown id throws OpalInternalError and
    // changes nothing.
    void setTag(uint64_t rscId, const std::string& tag);

    size_t resourceCount() const { return resources_.size(); }
    const std::vector<ResourceGroupInfo>& groups() const { return groups_; }

    OpalLogger logger{"unattached OpalInstanceResource"};

private:
    void resource_getList(OpalReceivedRequest& request);
    void resource_getListOfResourceGroups(OpalReceivedRequest& request);
    void resource_getResourceInfo(OpalReceivedRequest& request);
    void resource_read(OpalReceivedRequest& request);
    void resource_write(OpalReceivedRequest& request);

    // The group of that name, or null.
    const ResourceGroupInfo* findGroup(const std::string& name) const;
    // Reads one resource into result and shapes result for it.
    void readInto(const ResourceEntry& entry, ResourceReadResult& result);

    OpalInstance* instance_ = nullptr;
    // A deque: entries never move while the list grows.
    std::deque<ResourceEntry> resources_;
    std::vector<ResourceGroupInfo> groups_;
    std::map<std::string, size_t> groupIndexByName_;
    static constexpr size_t kNoGroup = ~size_t{0};
    size_t currentGroup_ = kNoGroup;
    uint64_t nextSubRscId_ = ~uint64_t{0};
};

}  // namespace r0main
}  // namespace opal
