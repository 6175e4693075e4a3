// Where the connector classes of a call signature are compiled.
//
// Each signature's classes are compiled once, in the subsystem that owns the
// protocol using it, never in a central list:
//
//   // my_protocol.h, at global scope: the signatures that no header the
//   // protocol includes declares already
//   ZRK_DECLARE_CONNECTORS(void, (MyRecord*), 1, 0, 0)
//
//   // my_protocol.cpp, the file that defines the protocol's ports
//   #include "framework/connect/typed_connector_impl.h"
//   ZRK_INSTANTIATE_CONNECTORS(void, (MyRecord*), 1, 0, 0)
//
// The last three arguments (1 or 0) say whether slave, master and peer
// connectors exist; only the kinds some protocol uses are compiled. A
// signature that only one .cpp uses takes both lines there. Every signature
// is declared once in the program: signatures of built-in types only that
// the framework's protocols use are the framework's
// (framework/protocol/common_signatures.h); one that only a subsystem's
// protocols use is declared with them (the bus's storage signatures,
// bus/protocol). A connector of a signature or kind that was never declared
// fails to compile, and the compiler names the signature.
#pragma once

#include "framework/connect/typed_connector.h"

#define ZRK_IF_0(...)
#define ZRK_IF_1(...) __VA_ARGS__
#define ZRK_IF_00(...)
#define ZRK_IF_01(...) __VA_ARGS__
#define ZRK_IF_10(...) __VA_ARGS__
#define ZRK_IF_11(...) __VA_ARGS__

// The classes of one signature, each preceded by `prefix` (extern or empty).
#define ZRK_CONNECTOR_CLASSES(prefix, R, ARGS, S, M, P)                        \
    prefix template class loom::ConcreteConnectorBaseN<R ARGS>;                \
    ZRK_IF_##S##M(prefix template class loom::DirectedConnectorN<R ARGS>;)     \
        ZRK_IF_##S(prefix template class loom::SlaveConnector<R ARGS>;)        \
            ZRK_IF_##M(prefix template class loom::MasterConnector<R ARGS>;)   \
                ZRK_IF_##P(prefix template class loom::PeerConnectorN<R ARGS>; \
                           prefix template class loom::PeerConnector<R ARGS>;)

#define ZRK_DECLARE_CONNECTORS(R, ARGS, S, M, P)  \
    template <>                                   \
    struct loom::ConnectorInstances<R ARGS> {     \
        static constexpr bool kSlave = S;         \
        static constexpr bool kMaster = M;        \
        static constexpr bool kDirected = S || M; \
        static constexpr bool kPeer = P;          \
    };                                            \
    ZRK_CONNECTOR_CLASSES(extern, R, ARGS, S, M, P)

// Needs the member definitions: include typed_connector_impl.h first.
#define ZRK_INSTANTIATE_CONNECTORS(R, ARGS, S, M, P)                                          \
    static_assert(loom::kConnectorDefinitionsIncluded, "typed_connector_impl.h is included"); \
    ZRK_CONNECTOR_CLASSES(, R, ARGS, S, M, P)

// The two forms for tables X(result, (arguments)) of slave-only signatures.
#define ZRK_DECLARE_SLAVE_CONNECTORS(R, ARGS) ZRK_DECLARE_CONNECTORS(R, ARGS, 1, 0, 0)
#define ZRK_INSTANTIATE_SLAVE_CONNECTORS(R, ARGS) ZRK_INSTANTIATE_CONNECTORS(R, ARGS, 1, 0, 0)
