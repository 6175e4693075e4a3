/*
 * Finds a type by comparing the text of the names row by row; of two equal names the first wins.
 */
#include "platform/types/component_type_table.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

const ComponentTypeRow* ComponentTypeTable::find(std::string_view typeName) const {
    for (const ComponentTypeRow& row : *this) {
        if (typeName == row.typeName) return &row;
    }
    return nullptr;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
