// The call signatures of the bus library's protocols that no lower header
// declares: their connector classes are compiled once, in
// bus_signatures.cpp. Types passed or returned by value are complete here.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "bus/dvm/dvm_fwd.h"
#include "bus/dvm/dvm_response.h"
#include "bus/records/bus_declarations.h"
#include "bus/records/downstream_request.h"
#include "bus/records/dvm_node_record.h"
#include "bus/records/range.h"
#include "bus/records/slave_types.h"
#include "bus/records/transaction_attributes.h"
#include "bus/records/transactions.h"
#include "bus/records/tx_result.h"
#include "framework/connect/connector_instances.h"
#include "framework/protocol/common_signatures.h"
#include "framework/protocol/execution_ports.h"  // void* (), master side too

// X(result, (arguments), slave, master, peer) once per signature; the last
// three say which connector classes exist (1) or not (0).
#define ZRK_BUS_SIGNATURES(X)                                                              \
    X(void, (ACE::SnoopRequest*, bool), 1, 1, 0)                                           \
    X(void, (ACE::SnoopRequest*), 0, 1, 0)                                                 \
    X(void, (DVM::UpstreamVisitor*), 0, 1, 0)                                              \
    X(DVM::error_response_t, (const qfx::DVMNodeRecord&, DVM::Message*), 0, 1, 0)          \
    X(bool, (std::vector<qfx::DVMNodeRecord>&, std::vector<qfx::DVMNodeRecord>&), 0, 1, 0) \
    X(void, (qfx::RevokeTransaction*, loom::range_t<unsigned long>), 0, 1, 0)              \
    X(void, (unsigned int, ACE::SnoopRequest*, bool), 0, 1, 0)                             \
    X(qfx::TransactionGenerator*, (), 1, 0, 0)                                             \
    X(qfx::StreamingTransactionGenerator*, (), 1, 0, 0)                                    \
    X(qfx::RandomContextTransactionGenerator*, (), 1, 0, 0)                                \
    X(qfx::Tx_Result, (qfx::DownstreamRequest<qfx::AccessRead>*), 1, 0, 0)                 \
    X(qfx::Tx_Result, (qfx::DownstreamRequest<qfx::AccessWrite>*), 1, 0, 0)                \
    X(qfx::Tx_Result, (qfx::ReadTransaction), 1, 0, 0)                                     \
    X(qfx::Tx_Result, (qfx::WriteTransaction), 1, 0, 0)                                    \
    X(unsigned int, (qfx::RemapRequest&), 1, 0, 0)                                         \
    X(void, (DVM::DownstreamVisitor*), 1, 0, 0)                                            \
    X(void, (qfx::slave_config_t*), 1, 0, 0)                                               \
    X(bool, (unsigned int, qfx::QFXBusSlaveRegionInfo*), 1, 0, 0)                          \
    X(DVM::error_response_t, (unsigned int, void*, DVM::Message*), 1, 0, 0)                \
    X(unsigned int, (const qfx::TransactionAttributes*, unsigned long, bool), 1, 0, 0)     \
    X(void, (unsigned long, unsigned long, qfx::accessType, qfx::accessMode), 1, 0, 0)

// Signatures of built-in types that only the bus protocols use.
#define ZRK_BUS_PLAIN_SIGNATURES(X)                                                \
    X(void, (std::ostream&, const std::string&), 0, 1, 0)                          \
    X(const unsigned char*, (unsigned long, unsigned long*), 1, 0, 0)              \
    X(unsigned char*, (unsigned long, unsigned long*), 1, 0, 0)                    \
    X(void, (unsigned long, unsigned long, const unsigned char*), 1, 0, 0)         \
    X(void, (unsigned long, unsigned long, unsigned char*), 1, 0, 0)               \
    X(void, (unsigned long, unsigned long, const unsigned char*, double), 1, 0, 0) \
    X(void, (unsigned long, unsigned long, unsigned char*, double), 1, 0, 0)       \
    X(void, (unsigned long, unsigned long, unsigned char*, double, double), 1, 0, 0)

// A row's flags must cover the sides that the protocol tables use. The signature
// (ACE::SnoopRequest*, bool) serves handleSnoopRequest as slave and injectSnoopRequest as master,
// hence 1, 1, 0; getNextRegionInfo is a slave behaviour only, hence 1, 0, 0. A table entry whose
// signature is declared neither here nor in a lower header needs a new row, and one that uses a
// listed signature on another side needs that flag set. Both lists are expanded again in
// bus_signatures.cpp, so one edit changes declaration and instantiation together. The argument
// lists are parenthesised so that their commas do not split the macro arguments.
ZRK_BUS_SIGNATURES(ZRK_DECLARE_CONNECTORS)
ZRK_BUS_PLAIN_SIGNATURES(ZRK_DECLARE_CONNECTORS)
