/*
 * Checks the trace events a bus slave offers: first the metadata of its registered sources, then
 * the payload of the events that its trace calls emit. The tests call the slave's trace methods
 * directly and read each payload back through probes, which subscribe to a source for one field
 * apiece. A probe only holds what was emitted after it was built, so the probes have to exist
 * before the call under test. The last test runs the same calls on a slave without a context,
 * where there is no debug interface to subscribe to.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bus/records/far_atomic.h"
#include "bus/records/request_extension.h"
#include "bus/records/transactions.h"
#include "bus/slave/bus_slave_qedi.h"
#include "framework/sched/simulation_engine.h"
#include "tests/bus/slave/slave_fixture.h"
#include "tests/framework/trace/trace_test_support.h"

namespace {

using qfx::BusSlave;
using QEDI = BusSlave::BusSlave_QEDI;
using qfx::testing::NoSystem;

// The slave is given the address of the context, so the context is declared first: members are
// built in this order and destroyed in reverse. With a context the slave has a debug interface,
// which the tests need to reach its sources.
struct TracedSlave : ::testing::Test {
    NoSystem context;
    BusSlave slave{"board:slave", &context, 0x10000, 3};

    // The key is "slave", not the full instance name "board:slave" given to the constructor.
    QEDI& qedi() { return *dynamic_cast<QEDI*>(slave.debugInterfaces().at("slave")); }
    // The name must be that of a registered source, because the result of the cast is dereferenced
    // directly.
    loom::EventSourceBase& source(const char* name) {
        return *dynamic_cast<loom::EventSourceBase*>(qedi().componentTrace().getTraceSourceByName(name));
    }
};

// The records of one field of a source, subscribed alone: each holds the
// field's bytes behind the class id.
class FieldProbe {
public:
    // The mask has one bit per field index, so field 3 gives 0x8. With a single bit set the record
    // carries just that field, which is why its bytes can be read at a fixed place without asking
    // for offsets.
    FieldProbe(loom::EventSourceBase& source, uint32_t field) : class_(source.getEventClass(1u << field)) {
        collector_.subscribe(class_);
    }
    // The destructor body runs before the members are destroyed, so the collector is still alive
    // while it is being unsubscribed.
    ~FieldProbe() { collector_.unsubscribe(class_); }
    // Deleting the move constructor also suppresses the implicit copy, so one subscription is
    // matched by one unsubscription. Containers must therefore hold probes through pointers.
    FieldProbe(FieldProbe&&) = delete;
    size_t count() const { return collector_.records.size(); }
    // Reads the field of the newest record as a number. Fields narrower than 8 bytes are
    // zero-extended because the value starts at 0 and only the bytes present are copied, which
    // relies on a little-endian host: a one-byte field holding 1 yields 1.
    uint64_t number() const {
        uint64_t value = 0;
        std::memcpy(&value, body().data(), std::min<size_t>(body().size(), sizeof value));
        return value;
    }
    // A block field: its length word, then its bytes.
    std::vector<uint8_t> bytes() const {
        // An 8-byte value arrives as the length word 8 followed by 8 bytes. A length of 0 gives an
        // empty vector, which is how the tests recognise a value that was not supplied.
        const std::vector<uint8_t> b = body();
        uint16_t length = 0;
        std::memcpy(&length, b.data(), 2);
        return {b.begin() + 2, b.begin() + 2 + length};
    }

private:
    // Needs at least one record, since back() on an empty collector is undefined. Tests that could
    // have none assert on count() first.
    std::vector<uint8_t> body() const {
        const auto& record = collector_.records.back();
        return {record.begin() + 2, record.end()};
    }
    QTX::v1::EventClass* class_;
    trace_test::RecordCollector collector_;
};

// Named values as (value, name) pairs.
using Enums = std::vector<std::pair<uint32_t, std::string>>;

struct FieldRow {
    const char* name;
    const char* description;
    int32_t type;  // named values make the field an enumeration (3)
    // Size 0 together with a nonzero maxSize describes a block field, whose length differs from
    // event to event; maxSize is then its upper bound.
    uint16_t size;
    uint16_t maxSize;
    Enums enums;
};

struct SourceRow {
    const char* name;
    const char* description;
    std::vector<FieldRow> fields;
};

// The order of the fields in these rows matters beyond this test: the other tests build their
// probes from field indexes, so a reordered source would make them read the wrong values.
TEST_F(TracedSlave, RegistersFourDescribedSources) {
    const SourceRow rows[] = {
        {"DMI_BUS_SLAVE",
         "Information on DMI memory operations at slave side.",
         {{"DMI_OPERATION",
           "DMI Operation",
           3,
           4,
           4,
           {{0, "CHANNEL_READ_ACCESS_READ"},
            {1, "CHANNEL_READ_ACCESS_WRITE"},
            {2, "CHANNEL_WRITE_ACCESS_READ"},
            {3, "CHANNEL_WRITE_ACCESS_WRITE"},
            {4, "CLEAR"},
            {5, "SET_STORAGE"}}},
          {"ADDRESS", "Adress of DMI operation", 0, 8, 8, {}},
          {"SIZE", "Size of DMI operation", 0, 4, 4, {}},
          {"STORAGE", "Storage pointer", 0, 8, 8, {}}}},
        {"ArchMsg.Warning.uninitialized_data_read",
         "Unwritten data read warning for ACCESSMODE_TRACKED_MEMORY.\nDISPLAY At %{PADDR:x}, %{WIDTH:d}bit "
         "read "
         "contains uninitialized bytes in position %{MASK:x}",
         {{"PADDR", "Physical address", 0, 8, 8, {}},
          {"WIDTH", "Bit width of access", 0, 1, 1, {}},
          {"MASK", "Set bits indicate uninitialized data in bits [63:0]", 0, 8, 8, {}},
          {"MASK2", "Set bits indicate uninitialized data in bits [127:64]", 0, 8, 8, {}}}},
        {"ArchMsg.Warning.unmonitored_exclusive_access",
         "Exclusive access to address not covered by an exclusive monitor.\nDISPLAY Exclusive "
         "%{NS:(|non-}secure "
         "%{DIRECTION:(write to|read from)} physical address %{PADDR:x} not covered by an exclusive monitor",
         {{"PADDR", "Physical address", 0, 8, 8, {}},
          {"NS", "Transaction is Non-Secure", 2, 1, 1, {}},
          {"DIRECTION", "Access direction (read/write)", 3, 4, 4, {{0, "write"}, {1, "read"}}}}},
        {"ATOMIC_SLAVE_ACCESS",
         "Information on the atomic operation at slave side.",
         {{"MASTER", "ID of master which initiated the transaction", 0, 4, 4, {}},
          {"PADDR", "Physical address", 0, 8, 8, {}},
          {"NS", "Transaction is Non-Secure", 2, 1, 1, {}},
          {"OPERATION", "Type of atomic operation", 0, 4, 4, {}},
          {"ACCESS_RESULT",
           "Result of atomic access",
           3,
           4,
           4,
           {{0, "SUCCESS"}, {1, "READ_FAIL"}, {2, "WRITE_FAIL"}}},
          {"OPERAND_VALUE", "Incoming operand value provided by core", 0, 0, 16, {}},
          {"COMPARE_VALUE", "Value to be compared with memory by CAS", 0, 0, 16, {}},
          {"LOAD_VALUE", "Value to be loaded from memory as a result of atomic operation", 0, 0, 16, {}},
          {"STORE_VALUE", "Value to be stored to memory as a result of atomic operation", 0, 0, 16, {}}}},
    };
    // Together with the lookups by name below, this count rules out a further source that the
    // table does not list.
    EXPECT_EQ(qedi().componentTrace().getNumberOfTraceSources(), 4u);
    quorix::QEDITargetFeatures_t features{};
    ASSERT_EQ(qedi().QEDIGetTargetFeatures(&features), 0);
    EXPECT_STREQ(features.featureName, "QFXBusSlave");

    for (const SourceRow& row : rows) {
        SCOPED_TRACE(row.name);
        loom::EventSourceBase& s = source(row.name);
        EXPECT_STREQ(s.getDescription(), row.description);
        // Fatal on mismatch, because the loop uses the expected count to index the fields of the
        // source.
        ASSERT_EQ(s.getNumberOfFields(), row.fields.size());
        for (size_t i = 0; i < row.fields.size(); ++i) {
            const FieldRow& expected = row.fields[i];
            const QTX::v1::EventFieldType* field = s.getField(static_cast<int32_t>(i));
            EXPECT_STREQ(field->getName(), expected.name);
            EXPECT_STREQ(field->getDescription(), expected.description);
            EXPECT_EQ(field->getType(), expected.type) << expected.name;
            EXPECT_EQ(field->getSize(), expected.size) << expected.name;
            EXPECT_EQ(field->getMaxSize(), expected.maxSize) << expected.name;
            // Collected for plain fields as well, so a field that should have no named values
            // fails if it gains one.
            Enums enums;
            for (uint32_t e = 0; e < field->getNumberOfEnumElements(); ++e)
                enums.emplace_back(field->getEnumElement(e).value, field->getEnumElement(e).name);
            EXPECT_EQ(enums, expected.enums) << expected.name;
        }
    }
}

TEST_F(TracedSlave, DirectAccessEventsAndTheirConsumerGate) {
    loom::EventSourceBase& dmi = source("DMI_BUS_SLAVE");
    // The first event settles the printer bypass (off here); then only a
    // consumer makes the events wanted.
    slave.traceDirectAccess(QEDI::CLEAR, 0, 4096, 0);
    EXPECT_FALSE(slave.dmiTraceWanted());
    // Built after the CLEAR event above, so that event leaves no record and the count below is 1
    // rather than 2.
    FieldProbe operation(dmi, 0), address(dmi, 1), size(dmi, 2), storage(dmi, 3);
    EXPECT_TRUE(slave.dmiTraceWanted());
    slave.traceDirectAccess(QEDI::SET_STORAGE, 0x3000, 4096, 0x7f0012345000);
    ASSERT_EQ(operation.count(), 1u);
    EXPECT_EQ(operation.number(), 5u);
    EXPECT_EQ(address.number(), 0x3000u);
    EXPECT_EQ(size.number(), 4096u);
    EXPECT_EQ(storage.number(), 0x7f0012345000u);
}

// Bit n of the byte mask stands for byte n of the access and becomes eight set bits: bytes 0 to 7
// land in MASK, bytes 8 to 15 in MASK2. So 0b1110 marks bytes 1 to 3 and gives 0xFFFFFF00, while
// 0x8001 sets the lowest byte of MASK and the highest byte of MASK2. The zero mask comes last so
// that its zeros can't be left over: the record before it had both masks set.
TEST_F(TracedSlave, UninitializedReadSpreadsTheByteMask) {
    struct Case {
        uint8_t width;
        uint32_t byteMask;
        uint64_t mask;
        uint64_t mask2;
    };
    const Case cases[] = {
        {32, 0b1110, 0x00000000FFFFFF00u, 0},
        {128, 0x8001, 0x00000000000000FFu, 0xFF00000000000000u},
        {8, 0, 0, 0},
    };
    loom::EventSourceBase& warning = source("ArchMsg.Warning.uninitialized_data_read");
    FieldProbe address(warning, 0), width(warning, 1), mask(warning, 2), mask2(warning, 3);
    for (const Case& c : cases) {
        slave.traceUninitializedRead(0x1234, c.width, c.byteMask);
        EXPECT_EQ(address.number(), 0x1234u);
        EXPECT_EQ(width.number(), c.width);
        EXPECT_EQ(mask.number(), c.mask) << std::hex << c.byteMask;
        EXPECT_EQ(mask2.number(), c.mask2) << std::hex << c.byteMask;
    }
}

TEST_F(TracedSlave, UnmonitoredExclusiveWarning) {
    loom::EventSourceBase& warning = source("ArchMsg.Warning.unmonitored_exclusive_access");
    FieldProbe address(warning, 0), nonSecure(warning, 1), direction(warning, 2);
    slave.traceUnmonitoredExclusive(0x880, true, QEDI::READ);
    EXPECT_EQ(address.number(), 0x880u);
    EXPECT_EQ(nonSecure.number(), 1u);
    // READ is reported as 1, the value that the source names "read".
    EXPECT_EQ(direction.number(), 1u);
}

// One far-atomic request as a master attaches it.
struct AtomicRequest {
    // The request points at the extension and the extension at the record, all inside this object.
    // A copied or moved instance would still point into the old one, so the tests build it in
    // place and keep it alive for as long as its transaction is used.
    far_atomic::far_atomic_request_t record{};
    qfx::RequestExtension extension;
    qfx::RequestRecord request;
    qfx::TransactionAttributes attributes;

    AtomicRequest(far_atomic::far_atomic_op_t op, std::vector<uint8_t> operand, uint8_t size) {
        // The size is that of one value, not of the whole operand: compare-and-swap passes 16
        // bytes with size 8.
        record.init(op, false, true, operand.data(), size);
        extension.kind = qfx::RequestExtension::KIND_FAR_ATOMIC;
        extension.record = &record;
        request.extension = &extension;
        attributes.masterId = 7;
        // This attribute bit is what the event later reports as NS = 1.
        attributes.flags = qfx::attr::SECURITY_BIT0;
        attributes.setAtomicKind(qfx::attr::ATOMIC_FAR);
    }
    qfx::ReadTransaction transaction() { return qfx::ReadTransaction(0x2040, &request, &attributes); }
};

// Consecutive bytes, so a wrong offset or length shows in the comparison: sequence(0x10, 4) is 10
// 11 12 13 in hex. Values wrap at 256.
std::vector<uint8_t> sequence(uint8_t first, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

TEST_F(TracedSlave, AtomicAccessValues) {
    loom::EventSourceBase& atomic = source("ATOMIC_SLAVE_ACCESS");
    std::vector<std::unique_ptr<FieldProbe>> probes;
    // One probe for each of the nine fields, held by pointer because a probe can't be moved.
    for (uint32_t i = 0; i < 9; ++i) probes.push_back(std::make_unique<FieldProbe>(atomic, i));
    auto fields = [&probes](size_t i) -> const FieldProbe& { return *probes[i]; };
    // The enumerators must follow the field order of the source, as they index the probes.
    enum { MASTER, PADDR, NS, OPERATION, RESULT, OPERAND, COMPARE, LOAD, STORE };
    const std::vector<uint8_t> stored = sequence(0xA0, 8);

    // Compare-and-swap of 8 bytes: compare value, then replacement.
    AtomicRequest cas(far_atomic::atomic_compare_and_swap, sequence(0x10, 16), 8);
    cas.record.priorCaptured = 1;
    std::memcpy(cas.record.priorValue, sequence(0x50, 8).data(), 8);
    slave.traceAtomicAccess(cas.transaction(), stored.data());
    ASSERT_EQ(fields(MASTER).count(), 1u);
    EXPECT_EQ(fields(MASTER).number(), 7u);
    EXPECT_EQ(fields(PADDR).number(), 0x2040u);
    EXPECT_EQ(fields(NS).number(), 1u);
    EXPECT_EQ(fields(OPERATION).number(), 9u);
    EXPECT_EQ(fields(RESULT).number(), 0u);
    EXPECT_EQ(fields(OPERAND).bytes(), sequence(0x18, 8));
    EXPECT_EQ(fields(COMPARE).bytes(), sequence(0x10, 8));
    EXPECT_EQ(fields(LOAD).bytes(), sequence(0x50, 8));
    // STORE_VALUE comes from the pointer passed in, not from the replacement in the operand.
    EXPECT_EQ(fields(STORE).bytes(), stored);

    // Add of 4 bytes without a captured prior value.
    AtomicRequest add(far_atomic::atomic_add, sequence(0x30, 4), 4);
    // Without a captured prior value LOAD_VALUE is empty rather than zero-filled, and the access
    // is still reported as a success.
    add.record.priorCaptured = 0;
    slave.traceAtomicAccess(add.transaction(), stored.data());
    ASSERT_EQ(fields(MASTER).count(), 2u);
    EXPECT_EQ(fields(OPERATION).number(), 0u);
    EXPECT_EQ(fields(RESULT).number(), 0u);
    EXPECT_EQ(fields(OPERAND).bytes(), sequence(0x30, 4));
    EXPECT_TRUE(fields(COMPARE).bytes().empty());
    EXPECT_TRUE(fields(LOAD).bytes().empty());
    // Only the operation's 4 bytes are taken from the 8-byte buffer.
    EXPECT_EQ(fields(STORE).bytes(), sequence(0xA0, 4));

    // The metadata operation and a request without a far-atomic record emit nothing.
    AtomicRequest metadata(far_atomic::atomic_metadata_op, sequence(0, 4), 4);
    slave.traceAtomicAccess(metadata.transaction(), stored.data());
    AtomicRequest foreign(far_atomic::atomic_add, sequence(0, 4), 4);
    // The record pointer stays set, so it is the kind alone that keeps this request from being
    // traced.
    foreign.extension.kind = 0;
    slave.traceAtomicAccess(foreign.transaction(), stored.data());
    EXPECT_EQ(fields(MASTER).count(), 2u);
}

// There is no source to probe here, so the four calls at the end only have to return normally.
TEST(UntracedSlave, WithoutContextHasNoDebugInterfaceAndEmitsNothing) {
    auto slave = qfx::testing::makeSlave();
    EXPECT_TRUE(slave->debugInterfaces().empty());
    EXPECT_FALSE(slave->dmiTraceWanted());
    AtomicRequest add(far_atomic::atomic_add, sequence(0, 4), 4);
    const uint8_t stored[4] = {};
    slave->traceDirectAccess(QEDI::CLEAR, 0, 4096, 0);
    slave->traceUninitializedRead(0, 32, 0xF);
    slave->traceUnmonitoredExclusive(0, false, QEDI::WRITE);
    slave->traceAtomicAccess(add.transaction(), stored);
}

}  // namespace
