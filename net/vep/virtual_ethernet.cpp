/*
 * Supplies the definitions behind the Ethernet port's declared connectors and class.
 */
#include "net/vep/virtual_ethernet.h"

#include "framework/connect/typed_connector_impl.h"

ZRK_INSTANTIATE_CONNECTORS(void, (EthernetFrame*), 1, 1, 0)

ZRK_DEFINE_PORT(VirtualEthernet, ZRK_VIRTUAL_ETHERNET, "")
