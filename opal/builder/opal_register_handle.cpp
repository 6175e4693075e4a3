/*
 * Adds fields to a register as resources of their own that point back to it through parentRscId.
 */
#include "opal/builder/opal_register_handle.h"

namespace opal {
namespace r0main {

FieldHandle RegisterHandle::addLogicalField(const std::string& name, uint64_t bitWidth,
                                            const std::string& description) {
    // An offset with all bits set stands for no position.
    return addField(name, ~uint64_t{0}, bitWidth, description);
}

FieldHandle RegisterHandle::addField(const std::string& name, uint64_t lsbOffset, uint64_t bitWidth,
                                     const std::string& description) {
    ResourceEntry* field = resources_->addResource(std::string(), name, description);
    field->parentRscId = info->rscId;
    // Delegates and rwMode are taken once, here, so a later change to the register's mode does not
    // reach fields already added.
    field->readDelegate = info->readDelegate;
    field->writeDelegate = info->writeDelegate;
    field->rwMode = info->rwMode;
    field->hasRegisterInfo = true;
    field->bitWidth = bitWidth;
    field->registerInfo.lsbOffset = lsbOffset;
    return {field, *this};
}

}  // namespace r0main
}  // namespace opal
