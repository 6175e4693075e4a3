/*
 * Defines the address map control port under its protocol name.
 */
#include "bus/interconnect/address_map_control.h"

namespace qfx {

ZRK_DEFINE_PORT(AddressMapControl, ZRK_ADDRESSABLE_PORT_PROTOCOL, "VELK::Builtin.AddressablePortProtocol")

}  // namespace qfx
