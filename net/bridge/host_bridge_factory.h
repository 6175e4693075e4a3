// The factory of host bridges, with the type's description and parameters.
#pragma once

#include "debug/core/component_factory.h"
#include "debug/core/component_instance_info.h"

namespace loom {
class Component;
}

// The type's one metadata entry, shared by every factory.
const loom::ComponentInstanceInfo& hostBridgeInstanceInfo();

// A factory whose bridges register their debug interfaces through `parent`
// when given.
loom::ComponentFactory* makeHostBridgeComponentFactory(loom::Component* parent);
// The form the platform uses: without a parent.
loom::ComponentFactory* makeHostBridgeComponentFactory();
