/*
 * Compiles the connectors for the shared signatures that take no argument.
 */
#include "framework/connect/typed_connector_impl.h"
#include "framework/protocol/common_signatures.h"

ZRK_COMMON_SIGNATURES_NO_ARGUMENT(ZRK_INSTANTIATE_CONNECTORS)
