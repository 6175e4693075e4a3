/*
 * Compiles the connector template bodies of typed_connector_impl.h for the signatures in both
 * lists.
 */
#include "bus/protocol/bus_signatures.h"

#include "framework/connect/typed_connector_impl.h"

ZRK_BUS_SIGNATURES(ZRK_INSTANTIATE_CONNECTORS)
ZRK_BUS_PLAIN_SIGNATURES(ZRK_INSTANTIATE_CONNECTORS)
