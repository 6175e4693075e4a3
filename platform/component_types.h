// The platform's type table: one row for every component type that the top,
// the board or the HLX-200 creates, with the maker of its factory and the
// check of its class.
#pragma once

#include "debug/core/component_factory.h"
#include "platform/types/component_type_table.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

extern const ComponentTypeTable kPlatformComponentTypes;

// A new factory of the HLX-200 over the platform's types; the caller
// releases it.
loom::ComponentFactory* create_HLX200_factory();
// A new factory of the board over the platform's types; the caller releases
// it.
loom::ComponentFactory* new_ZRK_TQB2_UVO_ComponentFactory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
