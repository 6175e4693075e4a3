/*
 * Compiles the connectors for the shared signatures that take one argument.
 */
#include "framework/connect/typed_connector_impl.h"
#include "framework/protocol/common_signatures.h"

ZRK_COMMON_SIGNATURES_ONE_ARGUMENT(ZRK_INSTANTIATE_CONNECTORS)
