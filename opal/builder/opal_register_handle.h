#pragma once
// What the builder answers for a register it added: the register's stored
// description, which the caller may go on filling, and the way to add its
// fields. The resource add-on keeps every description at one address, so a
// handle stays valid however many resources are added after it.

#include <cstdint>
#include <string>

#include "opal/services/opal_instance_resource.h"

namespace opal {
namespace r0main {

// A field of a register: its own description and the register's handle.
struct FieldHandle;

class RegisterHandle {
public:
    RegisterHandle(ResourceEntry* info, OpalInstanceResource* resources)
        : info(info), resources_(resources) {}

    // A field at a bit position of the register. Like a register it joins the
    // current resource group; it takes the register's delegates and the
    // rwMode the register has now. Fields join no register event.
    FieldHandle addField(const std::string& name, uint64_t lsbOffset, uint64_t bitWidth,
                         const std::string& description);
    // A field without a bit position.
    FieldHandle addLogicalField(const std::string& name, uint64_t bitWidth, const std::string& description);

    ResourceEntry* info;

private:
    OpalInstanceResource* resources_;
};

struct FieldHandle {
    ResourceEntry* info;
    RegisterHandle parent;
};

}  // namespace r0main
}  // namespace opal
