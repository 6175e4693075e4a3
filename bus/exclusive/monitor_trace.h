// The monitor's two trace sources, GLOBAL_MONITOR and MONITOR_TRANSACTION,
// described from one table of fields.
#pragma once

#include <cstdint>

#include "bus/records/request_record.h"
#include "bus/records/tx_result.h"
#include "framework/trace/event_source.h"
#include "runtime/ca_interface.h"

namespace qfx {

// MASTER_ID, STATE, PADDR, NS, SIZE, WIDTH, TRIGGER.
using GlobalMonitorSource =
    loom::EventSource<uint32_t, uint8_t, uint64_t, uint8_t, uint16_t, uint16_t, uint8_t>;
// TYPE, MASTER_ID, NS, PADDR, WIDTH, DATA, RESPONSE.
using MonitorTransactionSource =
    loom::EventSource<uint8_t, uint32_t, uint8_t, uint64_t, uint16_t, uint64_t, uint8_t>;

class MonitorTrace {
public:
    enum TransactionType : uint8_t { LDREX = 0, STREX = 1, STORE = 2 };

    // Creates both sources in the trace registry ("loom.ComponentTrace") of
    // `debugInterface`, which keeps them; nothing without a registry.
    void create(quorix::CAInterface* debugInterface);

    void monitorEvent(uint32_t masterId, bool open, uint64_t address, bool nonSecure,
                      uint32_t log2GranuleSize, int32_t width, uint32_t trigger);
    void transaction(TransactionType type, uint32_t masterId, bool nonSecure, uint64_t address,
                     const RequestRecord& record, Tx_Result result);

    GlobalMonitorSource* globalMonitor() const { return global_; }
    MonitorTransactionSource* monitorTransaction() const { return transaction_; }

private:
    GlobalMonitorSource* global_ = nullptr;
    MonitorTransactionSource* transaction_ = nullptr;
};

}  // namespace qfx
