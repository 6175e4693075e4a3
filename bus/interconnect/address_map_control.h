// The control port through which a parent builds an address decoder's map:
// "mapRange", "mapDefault" and "unmapRange", protocol
// "VELK::Builtin.AddressablePortProtocol" (the generated port class of the
// same protocol binds to it).
#pragma once

#include "framework/protocol/control_protocols.h"

namespace qfx {

ZRK_PORT_CLASS(AddressMapControl, ZRK_ADDRESSABLE_PORT_PROTOCOL)

}  // namespace qfx
