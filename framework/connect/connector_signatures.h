// The connector classes of the signatures listed in connector_signatures.def
// are compiled once (connector_signatures.cpp); this header keeps every other
// file from compiling them again.
#pragma once

#include <ostream>
#include <string>

#include "framework/connect/typed_connector.h"

#define ZRK_IF_0(...)
#define ZRK_IF_1(...) __VA_ARGS__
#define ZRK_IF_00(...)
#define ZRK_IF_01(...) __VA_ARGS__
#define ZRK_IF_10(...) __VA_ARGS__
#define ZRK_IF_11(...) __VA_ARGS__

// The classes of one signature, each preceded by `prefix` (extern or empty).
#define ZRK_CONNECTOR_CLASSES(prefix, R, ARGS, S, M, P)                                        \
    prefix template class loom::ConcreteConnectorBaseN<R ARGS>;                                \
    ZRK_IF_##S##M(prefix template class loom::DirectedConnectorN<R ARGS>;)                     \
    ZRK_IF_##S(prefix template class loom::SlaveConnector<R ARGS>;)                            \
    ZRK_IF_##M(prefix template class loom::MasterConnector<R ARGS>;)                           \
    ZRK_IF_##P(prefix template class loom::PeerConnectorN<R ARGS>;                             \
               prefix template class loom::PeerConnector<R ARGS>;)

#define ZRK_CONNECTOR_SIGNATURE(R, ARGS, S, M, P) ZRK_CONNECTOR_CLASSES(extern, R, ARGS, S, M, P)
#include "framework/connect/connector_signatures.def"
#undef ZRK_CONNECTOR_SIGNATURE
