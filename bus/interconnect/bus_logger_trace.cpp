// The fields of the bus logger's six trace sources.
#include <cstddef>
#include <iterator>
#include <type_traits>

#include "bus/interconnect/bus_logger.h"

namespace qfx {

namespace {

// The position in this table is the operation code, so entries cannot be reordered or inserted
// without changing the names shown for traced values and the meaning of the bit sets below.
constexpr const char* kAceOperations[] = {"ReadNoSnoop",     "ReadOnce",           "ReadClean",
                                          "ReadShared",      "ReadNotSharedDirty", "ReadUnique",
                                          "CleanShared",     "CleanInvalid",       "MakeInvalid",
                                          "CleanUnique",     "MakeUnique",         "WriteNoSnoop",
                                          "PseudoWriteOnce", "WriteUnique",        "WriteLineUnique",
                                          "WriteBack",       "WriteClean",         "Evict",
                                          "Default",         "MemoryBarrier",      "SynchronisationBarrier",
                                          "NoOperation",     "DebugRead",          "DebugWrite"};

// Sets of ACE operation codes, bit n for code n.
constexpr uint32_t kEveryOperation = (1u << std::size(kAceOperations)) - 1;
// Neither PseudoWriteOnce nor NoOperation.
constexpr uint32_t kIssuedOperations = kEveryOperation & ~(1u << 12) & ~(1u << 21);
// 1 to 10, 13, 18, 19, 20.
constexpr uint32_t kSnoopOperations = 0x7FEu | 1u << 13 | 1u << 18 | 1u << 19 | 1u << 20;

// Names only the codes whose bit is set in the mask: with 0x7FE, codes 1 to 10 get names and code
// 0, ReadNoSnoop, gets none. The mask limits the names attached to the field, not the values a
// source can fire.
TraceFieldDescription aceField(const char* description, uint32_t codes) {
    TraceFieldDescription field(description);
    for (uint32_t code = 0; code < std::size(kAceOperations); ++code) {
        if ((codes >> code) & 1u) field.addEnumValue(static_cast<int32_t>(code), kAceOperations[code]);
    }
    return field;
}

// The numbers must agree with the Response enum in the logger's source, whose values are fired
// unchanged in this field.
TraceFieldDescription responseField() {
    TraceFieldDescription field("Whether the transaction was successful, or an error occurred");
    field.addEnumValue(0, "OK").addEnumValue(1, "EXOKAY").addEnumValue(2, "SLVERR").addEnumValue(3, "DECERR");
    return field;
}

// Uses the same numbering as bits [9:8] of the ATTR field.
TraceFieldDescription domainField() {
    TraceFieldDescription field("Shareability domain");
    field.addEnumValue(0, "nsh").addEnumValue(1, "ish").addEnumValue(2, "osh").addEnumValue(3, "sys");
    return field;
}

const char kAccessDescription[] = "Trace access at this point in the QFXBus hierarchy";
// The event carries the route's flags as they are, so this layout is what a reader decodes: 0x900
// has bits 11 and 8 set, a non-secure, unprivileged access in the inner shareable domain (1=ish).
const char kAttrDescription[] =
    "Transaction Attributes: [12] Instruction fetch [11] Non-secure, [10] Privileged, [9:8] shareability "
    "domain (0=nsh, 1=ish, 2=osh, 3=system), [7:4] outer memory attributes, [3:0] inner memory attributes "
    "([7]/[3] Allocate (Other Allocate when read), [6]/[2] Allocate (Other Allocate when write), [5]/[1] "
    "Modifiable, [4]/[0] Bufferable). All other bits are implementation defined";
const char kAceDescription[] = "Encodes the ACE operation";

// Carries a field index as a type, so that a generic lambda can recover it through decltype and
// use it as a template argument, which an ordinary function parameter could not be.
template <std::size_t I>
using Field = std::integral_constant<std::size_t, I>;

// Fields 1 to 5 of both access kinds, through `add`(Field<I>, name, description).
template <typename Add>
void describeAccessHead(Add add) {
    // Indices follow the argument order of fire() in traceAccess; both access kinds pass these
    // five values first, which is what lets them share this helper.
    add(Field<0>{}, "PADDR", TraceFieldDescription("Physical address of access"));
    add(Field<1>{}, "ACCESS_SIZE",
        TraceFieldDescription("Log2 of access size (i.e. 0=byte, 1=halfword, 2=word, 3=doubleword ...)"));
    add(Field<2>{}, "NUMBER_OF_BEATS",
        TraceFieldDescription("The number of data transfers (beats) in this burst"));
    add(Field<3>{}, "MASTER_ID", TraceFieldDescription("The AXI Master ID"));
    add(Field<4>{}, "ATTR", TraceFieldDescription(kAttrDescription));
}

// Fields 1 to 6 of both snoop kinds.
template <typename Add>
void describeSnoopHead(Add add) {
    // These six match the tuple that handleSnoopRequest builds for both snoop events, so a change
    // of its order has to be made here too.
    add(Field<0>{}, "PADDR", TraceFieldDescription("Physical address of snoop"));
    add(Field<1>{}, "SIZE", TraceFieldDescription("Number of bytes snooped"));
    add(Field<2>{}, "NS", TraceFieldDescription("Non-secure"));
    add(Field<3>{}, "DOMAIN", domainField());
    // The snoop itself and the operation that caused it use different name sets: WriteBack, code
    // 15, is named as a trigger but not as a snoop.
    add(Field<4>{}, "ACE_OPERATION", aceField(kAceDescription, kSnoopOperations));
    add(Field<5>{}, "FOR_ACE_OPERATION",
        aceField("Encodes the downstream ACE operation that triggered the snoop", kIssuedOperations));
}

}  // namespace

// Lets the shared helpers reach a source's protected describeField.
#define ZRK_FIELD_ADDER                                                              \
    [this](auto index, const char* name, const TraceFieldDescription& description) { \
        describeField<decltype(index)::value>(name, description);                    \
    }

// The indices 0 to 10 pair up with the eleven arguments of the source's signature. The source name
// given here is shared by reads and writes until the logger's constructor renames each.
void QFXBusLogger::trace_access_t::describeFields() {
    describeSource("TRACE_ACCESS", kAccessDescription);
    describeAccessHead(ZRK_FIELD_ADDER);
    // Completed accesses name every operation, including PseudoWriteOnce and NoOperation, which
    // the start events leave unnamed.
    describeField<5>("ACE", aceField(kAceDescription, kEveryOperation));
    describeField<6>("RESPONSE", responseField());
    describeField<7>("USER_FLAGS", TraceFieldDescription("Core specific additional signals"));
    describeField<8>("EXTENDED_ID", TraceFieldDescription("The Extended ID"));
    describeField<9>("LATENCY", TraceFieldDescription("Time downstream (ticks)"));
    describeField<10>("DATA", TraceFieldDescription("The data transferred"));
}

// A starting access has neither response nor latency yet, so the later fields move up: USER_FLAGS
// is field 6 here but 7 in the completed access, and DATA is 8 instead of 10.
void QFXBusLogger::trace_pre_access_t::describeFields() {
    describeSource("TRACE_PRE_ACCESS", kAccessDescription);
    describeAccessHead(ZRK_FIELD_ADDER);
    describeField<5>("ACE", aceField(kAceDescription, kIssuedOperations));
    describeField<6>("USER_FLAGS", TraceFieldDescription("Core specific additional signals"));
    describeField<7>("EXTENDED_ID", TraceFieldDescription("The Extended ID"));
    describeField<8>("DATA", TraceFieldDescription("The data transferred"));
}

// The shared head is the whole event; the request carries no fields beyond it.
void QFXBusLogger::trace_snoop_request_t::describeFields() {
    describeSource("SNOOP_REQUEST", "Trace upstream snoop request at this point in the QFXBus hierarchy");
    describeSnoopHead(ZRK_FIELD_ADDER);
}

// Continues after the shared head, so its own fields start at index 6, in the order in which
// handleSnoopRequest appends the response flags and the data to the tuple.
void QFXBusLogger::trace_snoop_response_t::describeFields() {
    describeSource("SNOOP_RESPONSE", "Trace downstream snoop response at this point in the QFXBus hierarchy");
    describeSnoopHead(ZRK_FIELD_ADDER);
    describeField<6>("CRRESP_DATA_TRANSFER",
                     TraceFieldDescription("Snoop response includes a full cache line of data"));
    describeField<7>("CRRESP_ERROR", TraceFieldDescription("Snoop request generated an error"));
    describeField<8>(
        "CRRESP_PASS_DIRTY",
        TraceFieldDescription("Cache line was dirty and is now passing the dirty responsibility downstream"));
    describeField<9>("CRRESP_SHARED",
                     TraceFieldDescription("Snooped cache retains a copy of the cache line"));
    describeField<10>("CRRESP_WAS_UNIQUE", TraceFieldDescription("Cache line was in the unique state"));
    // Holds a single zero byte when CRRESP_DATA_TRANSFER is false, so that flag has to be read
    // first.
    describeField<11>("DATA", TraceFieldDescription("Full cache line data"));
}

#undef ZRK_FIELD_ADDER

}  // namespace qfx
