// The factory of Ethernet controllers, with the type's description and its
// parameters.
#pragma once

#include <cstdint>

#include "debug/core/component_factory.h"

inline constexpr const char* kSmscType = "SMSC_91C111";
inline constexpr const char* kSmscVersion = "1.00";

// A new factory with one entry. Making it writes the mac_address default
// from the host's first interface into the type's parameter records, which
// every factory shares: the factory made last decides it.
loom::ComponentFactory* makeSMSCFactory();
