// The factory of Ethernet controllers, with the type's description and its
// parameters.
#pragma once

#include <cstdint>

#include "debug/core/component_factory.h"
#include "debug/core/component_instance_info.h"

inline constexpr const char* kSmscType = "SMSC_91C111";
inline constexpr const char* kSmscVersion = "1.00";

// The type's one metadata entry, shared by every factory and by each
// controller's debug interface.
const loom::ComponentInstanceInfo& smscInstanceInfo();

// A new factory with one entry. Making it writes the mac_address default
// from the host's first interface into the type's parameter records, which
// every factory shares: the factory made last decides it.
loom::ComponentFactory* makeSMSCFactory();
