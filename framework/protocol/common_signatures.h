// The call signatures that many protocols share: those of built-in types,
// single-bit lines and clocks, so a protocol of any subsystem uses them
// without declaring them. Each row names the connector kinds that some
// protocol uses (slave, master, peer; 1 or 0): a kind that no protocol uses
// is not compiled, and a connector of a missing kind fails to compile naming
// the signature. The tables are split by argument count; one .cpp compiles
// each.
#pragma once

#include <string>

#include "framework/connect/connector_instances.h"
#include "framework/protocol/signature_types.h"

// X(result, (arguments), slave, master, peer) once per signature.
#define ZRK_COMMON_SIGNATURES_NO_ARGUMENT(X) \
    X(void, (), 1, 1, 1)                     \
    X(bool, (), 1, 0, 0)                     \
    X(unsigned char, (), 0, 0, 1)            \
    X(unsigned short, (), 0, 0, 1)           \
    X(unsigned int, (), 1, 1, 1)             \
    X(unsigned long, (), 1, 1, 1)            \
    X(double, (), 0, 0, 1)                   \
    X(loom::SignalState, (), 0, 0, 1)        \
    X(loom::v1_scheduler::FrequencySource*, (), 0, 0, 1)

#define ZRK_COMMON_SIGNATURES_ONE_ARGUMENT(X)     \
    X(void, (int), 1, 0, 0)                       \
    X(void, (unsigned char), 0, 0, 1)             \
    X(void, (unsigned short), 0, 0, 1)            \
    X(void, (unsigned int), 1, 1, 1)              \
    X(void, (unsigned long), 1, 0, 1)             \
    X(void, (const char*), 1, 0, 0)               \
    X(void, (const std::string&), 1, 1, 0)        \
    X(std::string, (const std::string&), 1, 1, 0) \
    X(void, (loom::SignalState), 0, 0, 1)         \
    X(void, (loom::v1_scheduler::FrequencySource*), 0, 0, 1)

#define ZRK_COMMON_SIGNATURES_MORE_ARGUMENTS(X)      \
    X(void, (unsigned int, unsigned int), 1, 0, 1)   \
    X(void, (unsigned long, unsigned long), 1, 1, 1) \
    X(void, (unsigned int, void*), 0, 1, 0)          \
    X(void, (const std::string&, int), 0, 1, 0)

ZRK_COMMON_SIGNATURES_NO_ARGUMENT(ZRK_DECLARE_CONNECTORS)
ZRK_COMMON_SIGNATURES_ONE_ARGUMENT(ZRK_DECLARE_CONNECTORS)
ZRK_COMMON_SIGNATURES_MORE_ARGUMENTS(ZRK_DECLARE_CONNECTORS)
