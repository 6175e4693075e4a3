/*
 * Instantiates the connector classes of each listed signature for the whole program.
 */
#include "framework/connect/connector_signatures.h"
#include "framework/connect/typed_connector_impl.h"

// The empty prefix makes definitions of the header's extern declarations.
#define ZRK_CONNECTOR_SIGNATURE(R, ARGS, S, M, P) ZRK_CONNECTOR_CLASSES(, R, ARGS, S, M, P)
#include "framework/connect/connector_signatures.def"
#undef ZRK_CONNECTOR_SIGNATURE
