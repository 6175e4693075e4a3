/*
 * Describes and fires the monitor's two trace sources. Constant tables list the fields of each
 * event, and create turns them into sources that it hands to the component's trace registry.
 * Afterwards monitorEvent and transaction convert the monitor's values to field values and fire
 * them, or return at once while a source is absent or would not emit.
 */
#include "bus/exclusive/monitor_trace.h"

#include <cstring>
#include <iterator>

#include "framework/trace/component_trace.h"
#include "framework/trace/trace_interfaces.h"

namespace qfx {

namespace {

struct EnumRow {
    uint32_t value;
    const char* name;
};

// One field of an event. A null `values` makes it a plain unsigned number, otherwise an
// enumeration.
struct FieldRow {
    const char* name;
    const char* description;
    uint16_t size;  // bytes of an unsigned field; enumerations take one
    const EnumRow* values = nullptr;
    std::size_t valueCount = 0;
};

// The array reference lets N be deduced, so the count always agrees with the table.
template <std::size_t N>
constexpr FieldRow enumField(const char* name, const char* description, const EnumRow (&values)[N]) {
    return {name, description, 1, values, N};
}

constexpr EnumRow kState[] = {{0, "Open"}, {1, "Exclusive"}};
constexpr EnumRow kSecurity[] = {{0, "Secure"}, {1, "NonSecure"}};
// Each row carries its own number, so the position in the table does not matter: ExclusiveLoad is
// 9 although it stands before FarAtomic, 7.
constexpr EnumRow kTriggers[] = {
    {0, "ExclusiveStoreSuccess"},
    {1, "ExclusiveStoreFail"},
    {2, "ExclusiveStoreSuccessOther"},
    {3, "StoreSame"},
    {4, "StoreOther"},
    {5, "Reset"},
    {6, "Evicted"},
    {9, "ExclusiveLoad"},
    {7, "FarAtomic"},
};
constexpr EnumRow kTypes[] = {{0, "LDREX"}, {1, "STREX"}, {2, "STORE"}};
constexpr EnumRow kResponses[] = {{0, "OK"}, {1, "EXOKAY"}, {2, "SLVERR"}, {3, "DECERR"}};

// Order and sizes must match the type list of GlobalMonitorSource and the arguments of fire in
// monitorEvent: 4, 1, 8, 1, 2, 2 and 1 bytes.
constexpr FieldRow kGlobalMonitorFields[] = {
    {"MASTER_ID", "Indicates the master associated with this monitor", 4},
    enumField("STATE", "State of the monitor (Open/Exclusive)", kState),
    {"PADDR", "Physical address of the region monitored", 8},
    enumField("NS", "Secure state of the region monitored", kSecurity),
    {"SIZE", "Size of the region monitored", 2},
    {"WIDTH", "Width in bytes of the access which created the exclusive region", 2},
    enumField("TRIGGER", "Reason the monitor changed state", kTriggers),
};

// Bound in the same way to MonitorTransactionSource and to the fire call in transaction.
constexpr FieldRow kTransactionFields[] = {
    enumField("TYPE", "Type of transaction", kTypes),
    {"MASTER_ID", "Identifies the master of this transaction", 4},
    enumField("NS", "Secure state of the transaction", kSecurity),
    {"PADDR", "Physical address of the transaction", 8},
    {"WIDTH", "Width in bytes of the access", 2},
    {"DATA", "The data transfered by the transaction", 8},
    enumField("RESPONSE", "The transaction result", kResponses),
};

template <std::size_t N>
void describe(loom::EventSourceBase& source, const FieldRow (&fields)[N]) {
    for (const FieldRow& field : fields) {
        const int32_t type = field.values != nullptr ? QTX::v1::kFieldEnum : QTX::v1::kFieldUnsigned;
        // The returned index links the enumeration names added below to this field.
        const uint32_t index = source.addField(field.name, field.description, type, field.size, 0);
        for (std::size_t i = 0; i < field.valueCount; ++i)
            source.addEnumElement(static_cast<int32_t>(index), field.values[i].value, field.values[i].name);
    }
}

// The numbers must agree with kResponses, which gives them their names in the trace.
enum Response : uint8_t { kOK = 0, kEXOKAY = 1, kSLVERR = 2, kDECERR = 3 };

// A successful exclusive access reports EXOKAY and a successful ordinary store OK. A failed
// exclusive also reports OK: the missing EXOKAY is what tells the master that its store did not
// take place.
Response responseOf(MonitorTrace::TransactionType type, Tx_Result result) {
    if (result.status == Tx_Result::OK) return type == MonitorTrace::STORE ? kOK : kEXOKAY;
    if (result.status == Tx_Result::EXCLUSIVEABORT) return kOK;
    return result.status == Tx_Result::ABORT ? kSLVERR : kDECERR;
}

// `size` is the width code, so 2 means 4 bytes. Accesses of 16 bytes (code 4), those without a
// valid width (-1) and those without data report 0, since the field holds 8 bytes.
uint64_t dataOf(const RequestRecord& record) {
    if (record.size < 0 || record.size > 3 || record.data == nullptr) return 0;
    switch (record.size) {
        case 0:
            return *record.data;
        case 1: {
            uint16_t value;
            // Copying avoids a wider load through a byte pointer that may not be aligned.
            std::memcpy(&value, record.data, sizeof value);
            return value;
        }
        case 2: {
            uint32_t value;
            std::memcpy(&value, record.data, sizeof value);
            return value;
        }
        default: {
            uint64_t value;
            std::memcpy(&value, record.data, sizeof value);
            return value;
        }
    }
}

}  // namespace

// Does its work once: a second call finds global_ set and returns. Without a registry both
// pointers stay null, which turns the two emitting methods into no-ops.
void MonitorTrace::create(quorix::CAInterface* debugInterface) {
    if (debugInterface == nullptr || global_ != nullptr) return;
    auto* registry =
        dynamic_cast<loom::ComponentTrace*>(debugInterface->findInterface("loom.ComponentTrace", 0, nullptr));
    if (registry == nullptr) return;
    global_ = new GlobalMonitorSource("GLOBAL_MONITOR", "Global monitor activity");
    // The fields are added before the registry adopts the source, so it receives a fully described
    // one. From then on the registry keeps the object, and this class only uses the pointer.
    describe(*global_, kGlobalMonitorFields);
    registry->adoptEventSource(global_);
    transaction_ =
        new MonitorTransactionSource("MONITOR_TRANSACTION", "Transactions observed by the monitor");
    describe(*transaction_, kTransactionFields);
    registry->adoptEventSource(transaction_);
}

void MonitorTrace::monitorEvent(uint32_t masterId, bool open, uint64_t address, bool nonSecure,
                                uint32_t log2GranuleSize, int32_t width, uint32_t trigger) {
    if (global_ == nullptr || !global_->wouldEmit()) return;
    // A log2 size of 6 gives 64 bytes; 64 or more is caught first because the shift would be
    // undefined.
    const uint16_t size = log2GranuleSize >= 64 ? 0 : static_cast<uint16_t>(uint64_t{1} << log2GranuleSize);
    // The width code becomes bytes, so 3 gives 8; the code -1 of an entry without a width gives 0
    // instead of a negative shift.
    const uint16_t bytes = width < 0 ? 0 : static_cast<uint16_t>(1u << width);
    global_->fire(masterId, open ? 0 : 1, address, nonSecure ? 1 : 0, size, bytes,
                  static_cast<uint8_t>(trigger));
}

void MonitorTrace::transaction(TransactionType type, uint32_t masterId, bool nonSecure, uint64_t address,
                               const RequestRecord& record, Tx_Result result) {
    if (transaction_ == nullptr || !transaction_->wouldEmit()) return;
    // WIDTH is taken in bytes straight from the record, unlike in monitorEvent, which starts from
    // a width code.
    transaction_->fire(type, masterId, nonSecure ? 1 : 0, address,
                       static_cast<uint16_t>(record.getAccessWidth()), dataOf(record),
                       responseOf(type, result));
}

}  // namespace qfx
