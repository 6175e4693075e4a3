// The resource add-on's functions with their descriptions, in the order of
// registration.
#include "opal/services/opal_instance_resource.h"

namespace opal {
namespace r0main {

// The array size is repeated in the class declaration, and registerAddonFunctions takes its row
// count from it, so a new function needs both changed together with its row. Each description is a
// run of adjacent raw strings that join into one JSON text: a backslash before a quote reaches the
// JSON unchanged, a piece that breaks inside a sentence must keep its trailing space, and a
// closing parenthesis followed directly by a quote would end the piece early. The argument names
// must match the keys in resourcekeys that the handlers read; the handlers read no instId
// themselves.
const OpalAddonFunction<OpalInstanceResource> OpalInstanceResource::kFunctions[5] = {
    {"resource_getList", &OpalInstanceResource::resource_getList,
     R"({"description":"Retrieves the static aspects of a resource. Without arguments it lists every resource of )"
     R"(the instance that is not hidden, in id order; \"group\" limits the list to that group's resources and )"
     R"(\"rscId\" to the resource of that id.",)"
     R"("args":{)"
     R"("group":{"type":"String","optional":true,"description":"Name of the resource group to list."},)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."},)"
     R"("rscId":{"type":"NumberU64","optional":true,"description":"Id of the one resource to list."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_resource_id","E_unknown_resource_group"],)"
     R"("retval":{"type":"ResourceInfo[]","description":"The descriptions of the resources."}})"},
    {"resource_getListOfResourceGroups", &OpalInstanceResource::resource_getListOfResourceGroups,
     R"({"description":"Gets the meta information of all resource groups. Each group names the ids of its )"
     R"(resources that are not hidden, in the order they were added.",)"
     R"("args":{"instId":{"type":"NumberU64","description":"Id of the instance."}},)"
     R"("errors":["E_unknown_instance_id"],)"
     R"("retval":{"type":"ResourceGroupInfo[]","description":"The groups in order of creation."}})"},
    {"resource_getResourceInfo", &OpalInstanceResource::resource_getResourceInfo,
     R"({"description":"Get the ResourceInfo object from a specific resource that belongs to a specific group. )"
     R"(When several resources of the group share the name, the one added last is answered.",)"
     R"("args":{)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."},)"
     R"("name":{"type":"String","description":"Name of the resource."},)"
     R"("group":{"type":"String","description":"Name of the resource group."}},)"
     R"("errors":["E_unknown_resource_group","E_unknown_resource_name"],)"
     R"("retval":{"type":"ResourceInfo","description":"The description of the resource."}})"},
    {"resource_read", &OpalInstanceResource::resource_read,
     R"({"description":"Reads the values of a set of resources. Reading has no side effects where the )"
     R"(component can avoid them; a failed read keeps its place in the result and is named in \"error\".",)"
     R"("args":{)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."},)"
     R"("rscIds":{"type":"NumberU64[]","description":"Ids of the resources to read, in order."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_resource_id"],)"
     R"("retval":{"type":"ResourceReadResult","description":"The values in the order of the ids."}})"},
    {"resource_write", &OpalInstanceResource::resource_write,
     R"({"description":"Writes values to a set of resources. Numeric resources take their words from \"data\" )"
     R"(and string resources their values from \"strings\", in the order of the ids; a request that does not )"
     R"(hold enough values writes nothing.",)"
     R"("args":{)"
     R"("data":{"type":"NumberU64[]","description":"Words of the numeric values, ceil(bitWidth / 64) each."},)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."},)"
     R"("rscIds":{"type":"NumberU64[]","description":"Ids of the resources to write, in order."},)"
     R"("strings":{"type":"String[]","optional":true,"description":"Values of the string resources."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_resource_id","E_data_size_error"],)"
     R"("retval":{"type":"ResourceWriteResult","description":"The failed writes, if any."}})"},
};

}  // namespace r0main
}  // namespace opal
