#include "framework/protocol/control_protocols.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_DEFINE_PROTOCOL(Builtin__ControlProtocol, Builtin__ControlProtocol_45, ZRK_CONTROL_PROTOCOL,
                    ZRK_CONTROL_PROTOCOL_NAME)
ZRK_DEFINE_PROTOCOL(Builtin__AddressablePortProtocol, Builtin__AddressablePortProtocol_45,
                    ZRK_ADDRESSABLE_PORT_PROTOCOL, "VELK::Builtin.AddressablePortProtocol")

} // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
