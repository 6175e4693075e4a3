/*
 * Carries a resource group between its word-JSON Object and a ResourceGroupInfo. Both directions
 * use the same keys in the same member order, and the reader fills the caller's record in place.
 */
#include "opal/records/opal_resource_group_info.h"

#include "opal/core/opal_key.h"
#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

namespace {

constexpr OpalPreEncodedKey kGroupResourceListKey("resourceList");

}  // namespace

void readResourceGroupInfo(OpalWordJsonReader& reader, ResourceGroupInfo& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    bool present = false;
    object.getMandatoryString(recordkeys::kName, out.name);
    object.getMandatoryString(recordkeys::kCname, out.cname);
    object.getOptionalString(recordkeys::kDescription, out.description, present, std::string());
    object.getMandatoryU64Array(kGroupResourceListKey, out.resourceList);
}

void writeResourceGroupInfo(OpalWordJsonWriter& writer, const ResourceGroupInfo& group) {
    RecordObjectWriter object(writer);
    object.addString(recordkeys::kName, group.name);
    object.addString(recordkeys::kCname, group.cname);
    // An empty description is dropped because the reader supplies an empty string for an absent
    // one.
    if (!group.description.empty()) object.addString(recordkeys::kDescription, group.description);
    // Written even for an empty list, since the reader demands this member.
    object.addU64Array(kGroupResourceListKey, group.resourceList);
}

}  // namespace r0main
}  // namespace opal
