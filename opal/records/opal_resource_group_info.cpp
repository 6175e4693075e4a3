#include "opal/records/opal_resource_group_info.h"

#include "opal/core/opal_key.h"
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

}  // namespace r0main
}  // namespace opal
