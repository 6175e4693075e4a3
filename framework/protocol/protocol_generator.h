// Port classes built from behaviour tables.
//
// A behaviour table is a macro TABLE(B, C) that expands
//     B(C, side, name, result, (argument types))
// once per behaviour, in protocol order; side is slave, master or peer, and
// C is handed through untouched (the class that the expansion is about).
// Argument types that contain a comma need a single-token alias.
//
// From one table come:
// - ZRK_PORT_CLASS: a `loom::Port` with one connector member per behaviour
//   (`connector.<name>`), registered in table order;
// - ZRK_PROTOCOL_CLASSES: the generated trio protocol_X (one pure operation
//   per behaviour), protocol_X__Implementation (each operation forwards to
//   the same-named connector of its port) and the port class, which owns
//   one implementation object;
// and, in exactly one .cpp, ZRK_DEFINE_PORT / ZRK_DEFINE_PROTOCOL with the
// constructor, the destructor (the key function that emits the tables) and
// the port class's default bindings. The signatures of the table that
// common_signatures.h lacks are declared beside it and compiled in that .cpp
// (connector_instances.h).
#pragma once

#include <utility>

#include "framework/connect/behaviour_binding.h"
#include "framework/port/port.h"
#include "framework/protocol/common_signatures.h"

#define ZRK_CAT(a, b) ZRK_CAT_I(a, b)
#define ZRK_CAT_I(a, b) a##b

// The number of types in an argument list (0 to 7).
#define ZRK_ARITY(...) ZRK_ARITY_I(__VA_OPT__(__VA_ARGS__, ) 7, 6, 5, 4, 3, 2, 1, 0)
#define ZRK_ARITY_I(t1, t2, t3, t4, t5, t6, t7, n, ...) n

// "t1 p1, t2 p2, ..." for a parameter list.
#define ZRK_PARAMETERS(...) ZRK_CAT(ZRK_PARAMETERS_, ZRK_ARITY(__VA_ARGS__))(__VA_ARGS__)
#define ZRK_PARAMETERS_0()
#define ZRK_PARAMETERS_1(t1) t1 p1
#define ZRK_PARAMETERS_2(t1, t2) t1 p1, t2 p2
#define ZRK_PARAMETERS_3(t1, t2, t3) t1 p1, t2 p2, t3 p3
#define ZRK_PARAMETERS_4(t1, t2, t3, t4) t1 p1, t2 p2, t3 p3, t4 p4
#define ZRK_PARAMETERS_5(t1, t2, t3, t4, t5) t1 p1, t2 p2, t3 p3, t4 p4, t5 p5
#define ZRK_PARAMETERS_6(t1, t2, t3, t4, t5, t6) ZRK_PARAMETERS_5(t1, t2, t3, t4, t5), t6 p6
#define ZRK_PARAMETERS_7(t1, t2, t3, t4, t5, t6, t7) ZRK_PARAMETERS_6(t1, t2, t3, t4, t5, t6), t7 p7

// The parameters handed on unchanged.
#define ZRK_ARGUMENTS(...) ZRK_CAT(ZRK_ARGUMENTS_, ZRK_ARITY(__VA_ARGS__))(__VA_ARGS__)
#define ZRK_ARGUMENTS_0()
#define ZRK_ARGUMENTS_1(t1) std::forward<t1>(p1)
#define ZRK_ARGUMENTS_2(t1, t2) ZRK_ARGUMENTS_1(t1), std::forward<t2>(p2)
#define ZRK_ARGUMENTS_3(t1, t2, t3) ZRK_ARGUMENTS_2(t1, t2), std::forward<t3>(p3)
#define ZRK_ARGUMENTS_4(t1, t2, t3, t4) ZRK_ARGUMENTS_3(t1, t2, t3), std::forward<t4>(p4)
#define ZRK_ARGUMENTS_5(t1, t2, t3, t4, t5) ZRK_ARGUMENTS_4(t1, t2, t3, t4), std::forward<t5>(p5)
#define ZRK_ARGUMENTS_6(t1, t2, t3, t4, t5, t6) ZRK_ARGUMENTS_5(t1, t2, t3, t4, t5), std::forward<t6>(p6)
#define ZRK_ARGUMENTS_7(t1, t2, t3, t4, t5, t6, t7) \
    ZRK_ARGUMENTS_6(t1, t2, t3, t4, t5, t6), std::forward<t7>(p7)

// The connector class of each side.
#define ZRK_CONNECTOR_slave loom::SlaveConnector
#define ZRK_CONNECTOR_master loom::MasterConnector
#define ZRK_CONNECTOR_peer loom::PeerConnector

// Table callbacks.
#define ZRK_CONNECTOR_MEMBER(C, side, name, R, ARGS) ZRK_CONNECTOR_##side<R ARGS> name;
// One behaviour of a port class's member layout.
#define ZRK_LAYOUT_MEMBER(C, side, name, R, ARGS) {#name, &connector.name},
// The table's behaviours as the port's whole list: their layout is made once
// per port class, so each port keeps no list of its own. Never destroyed:
// ports with static storage may still use it as the process ends.
#define ZRK_USE_LAYOUT(TABLE)                                                                               \
    {                                                                                                       \
        static const auto& kLayout_ = *new ::loom::Port::MemberLayout(*this, {TABLE(ZRK_LAYOUT_MEMBER, )}); \
        useMemberLayout(kLayout_);                                                                          \
    }
// The protocol name (a text, empty for none) is checked and interned once
// per port class.
#define ZRK_SET_PROTOCOL_NAME(PROTOCOL_NAME)                                                    \
    {                                                                                           \
        static const ::loom::InternedName kProtocolName_ = optionalProtocolName(PROTOCOL_NAME); \
        setOptionalProtocolName(kProtocolName_);                                                \
    }
#define ZRK_PURE_OPERATION(C, side, name, R, ARGS) virtual R name(ZRK_PARAMETERS ARGS) = 0;
#define ZRK_FORWARDER_DECLARATION(C, side, name, R, ARGS) R name(ZRK_PARAMETERS ARGS) override;
#define ZRK_FORWARDER_DEFINITION(C, side, name, R, ARGS) \
    inline R C::name(ZRK_PARAMETERS ARGS) {              \
        return port->connector.name(ZRK_ARGUMENTS ARGS); \
    }

// The connector members of a port class, as one struct.
#define ZRK_CONNECTORS(TABLE)         \
    struct Connectors {               \
        TABLE(ZRK_CONNECTOR_MEMBER, ) \
    };                                \
    Connectors connector;

// A port class that carries the table's behaviours.
#define ZRK_PORT_CLASS(PortClass, TABLE)  \
    class PortClass : public loom::Port { \
    public:                               \
        PortClass();                      \
        ~PortClass() override;            \
        ZRK_CONNECTORS(TABLE)             \
    };

// protocol_X, protocol_X__Implementation and the port class of a protocol.
#define ZRK_PROTOCOL_CLASSES(X, PortClass, TABLE)                       \
    class protocol_##X {                                                \
    public:                                                             \
        virtual ~protocol_##X();                                        \
        TABLE(ZRK_PURE_OPERATION, )                                     \
    };                                                                  \
    class PortClass;                                                    \
    class protocol_##X##__Implementation : public protocol_##X {        \
    public:                                                             \
        ~protocol_##X##__Implementation() override;                     \
        TABLE(ZRK_FORWARDER_DECLARATION, )                              \
        /* The port object that contains this implementation object. */ \
        PortClass* port = nullptr;                                      \
    };                                                                  \
    class PortClass : public loom::Port {                               \
    public:                                                             \
        PortClass();                                                    \
        ~PortClass() override;                                          \
        ZRK_CONNECTORS(TABLE)                                           \
        protocol_##X##__Implementation implementation;                  \
    };                                                                  \
    TABLE(ZRK_FORWARDER_DEFINITION, protocol_##X##__Implementation)

// Constructor and destructor of a port class. PROTOCOL_NAME is a text, empty
// for none; the trailing statements add the class's default bindings.
// clang-format off
#define ZRK_DEFINE_PORT(PortClass, TABLE, PROTOCOL_NAME, ...) \
    PortClass::PortClass() {                                  \
        ZRK_USE_LAYOUT(TABLE)                                 \
        ZRK_SET_PROTOCOL_NAME(PROTOCOL_NAME)                  \
        __VA_ARGS__                                           \
    }                                                         \
    PortClass::~PortClass() = default;
// clang-format on

#define ZRK_DEFINE_PROTOCOL(X, PortClass, TABLE, PROTOCOL_NAME, ...)             \
    protocol_##X::~protocol_##X() = default;                                     \
    protocol_##X##__Implementation::~protocol_##X##__Implementation() = default; \
    PortClass::PortClass() {                                                     \
        implementation.port = this;                                              \
        ZRK_USE_LAYOUT(TABLE)                                                    \
        ZRK_SET_PROTOCOL_NAME(PROTOCOL_NAME)                                     \
        __VA_ARGS__                                                              \
    }                                                                            \
    PortClass::~PortClass() = default;
