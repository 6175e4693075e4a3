// The port between the Ethernet controller and the host bridge, "eth" on
// both: the controller calls "sendToSlave", which the bridge implements; the
// bridge calls "sendToMaster", which the controller implements. Bind the
// controller's port to the bridge's.
#pragma once

#include "framework/connect/connector_instances.h"
#include "framework/protocol/protocol_generator.h"
#include "net/vep/ethernet_frame.h"

ZRK_DECLARE_CONNECTORS(void, (EthernetFrame*), 1, 1, 0)

#define ZRK_VIRTUAL_ETHERNET(B, C)                   \
    B(C, slave, sendToSlave, void, (EthernetFrame*)) \
    B(C, master, sendToMaster, void, (EthernetFrame*))

ZRK_PORT_CLASS(VirtualEthernet, ZRK_VIRTUAL_ETHERNET)
