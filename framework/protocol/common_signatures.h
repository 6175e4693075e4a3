// The call signatures that many protocols share: those of built-in types,
// single-bit lines and clocks. Each has every connector class (slave, master
// and peer), so a protocol of any subsystem uses them without declaring
// them. The tables are split by argument count; one .cpp compiles each.
#pragma once

#include <string>

#include "framework/connect/connector_instances.h"
#include "framework/protocol/signature_types.h"

// X(result, (arguments)) once per signature.
#define ZRK_COMMON_SIGNATURES_NO_ARGUMENT(X) \
    X(void, ())                              \
    X(bool, ())                              \
    X(unsigned char, ())                     \
    X(unsigned short, ())                    \
    X(unsigned int, ())                      \
    X(unsigned long, ())                     \
    X(double, ())                            \
    X(loom::SignalState, ())                 \
    X(loom::v1_scheduler::FrequencySource*, ())

#define ZRK_COMMON_SIGNATURES_ONE_ARGUMENT(X) \
    X(void, (int))                            \
    X(void, (unsigned char))                  \
    X(void, (unsigned short))                 \
    X(void, (unsigned int))                   \
    X(void, (unsigned long))                  \
    X(void, (const char*))                    \
    X(void, (const std::string&))             \
    X(std::string, (const std::string&))      \
    X(void, (loom::SignalState))              \
    X(void, (loom::v1_scheduler::FrequencySource*))

#define ZRK_COMMON_SIGNATURES_MORE_ARGUMENTS(X) \
    X(void, (unsigned int, unsigned int))       \
    X(void, (unsigned long, unsigned long))     \
    X(void, (unsigned int, void*))              \
    X(void, (const std::string&, int))

#define ZRK_DECLARE_COMMON_CONNECTORS(R, ARGS) ZRK_DECLARE_CONNECTORS(R, ARGS, 1, 1, 1)
#define ZRK_INSTANTIATE_COMMON_CONNECTORS(R, ARGS) ZRK_INSTANTIATE_CONNECTORS(R, ARGS, 1, 1, 1)

ZRK_COMMON_SIGNATURES_NO_ARGUMENT(ZRK_DECLARE_COMMON_CONNECTORS)
ZRK_COMMON_SIGNATURES_ONE_ARGUMENT(ZRK_DECLARE_COMMON_CONNECTORS)
ZRK_COMMON_SIGNATURES_MORE_ARGUMENTS(ZRK_DECLARE_COMMON_CONNECTORS)
