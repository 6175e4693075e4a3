// Generated protocols of component control: the control protocol and the
// addressable-port protocol.
#pragma once

#include "framework/protocol/control_protocol_table.h"

ZRK_DECLARE_CONNECTORS(loom::Port*, (unsigned long, unsigned long, unsigned long, unsigned long), 1, 0, 0)
ZRK_DECLARE_CONNECTORS(loom::Port*, (), 1, 0, 0)
ZRK_DECLARE_CONNECTORS(void, (loom::Port*), 1, 0, 0)

// mapRange: first and last address of the range, then of the target range.
#define ZRK_ADDRESSABLE_PORT_PROTOCOL(B, C)                                                          \
    B(C, slave, mapRange, loom::Port*, (unsigned long, unsigned long, unsigned long, unsigned long)) \
    B(C, slave, mapDefault, loom::Port*, ())                                                         \
    B(C, slave, unmapRange, void, (loom::Port*))

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ZRK_PROTOCOL_CLASSES(Builtin__ControlProtocol, Builtin__ControlProtocol_45, ZRK_CONTROL_PROTOCOL)
ZRK_PROTOCOL_CLASSES(Builtin__AddressablePortProtocol, Builtin__AddressablePortProtocol_45,
                     ZRK_ADDRESSABLE_PORT_PROTOCOL)

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
