/*
 * Compiles the connectors and protocol classes of the control protocol and the addressable-port
 * protocol. The behaviour tables come from the headers, so declaration and definition expand the
 * same rows.
 */
#include "framework/protocol/control_protocols.h"

#include "framework/connect/typed_connector_impl.h"

// Each row repeats a declaration, flags included: the first four from control_protocol_table.h,
// the last three from control_protocols.h. Change both sides together.
ZRK_INSTANTIATE_CONNECTORS(void, (const loom::Params&), 1, 0, 0)
ZRK_INSTANTIATE_CONNECTORS(void, (const char*, cp::SerializationInterface*), 1, 0, 0)
ZRK_INSTANTIATE_CONNECTORS(void, (loom::InterfaceMap&, const std::string&), 1, 0, 0)
ZRK_INSTANTIATE_CONNECTORS(void, (loom::SimulationEngine*), 1, 0, 0)
ZRK_INSTANTIATE_CONNECTORS(loom::Port*, (unsigned long, unsigned long, unsigned long, unsigned long), 1, 0, 0)
ZRK_INSTANTIATE_CONNECTORS(loom::Port*, (), 1, 0, 0)
ZRK_INSTANTIATE_CONNECTORS(void, (loom::Port*), 1, 0, 0)

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

// The class names and table match those given to ZRK_PROTOCOL_CLASSES in the header.
ZRK_DEFINE_PROTOCOL(Builtin__ControlProtocol, Builtin__ControlProtocol_45, ZRK_CONTROL_PROTOCOL,
                    ZRK_CONTROL_PROTOCOL_NAME)
ZRK_DEFINE_PROTOCOL(Builtin__AddressablePortProtocol, Builtin__AddressablePortProtocol_45,
                    ZRK_ADDRESSABLE_PORT_PROTOCOL, "VELK::Builtin.AddressablePortProtocol")

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
