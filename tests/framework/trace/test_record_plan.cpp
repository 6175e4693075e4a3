#include <gtest/gtest.h>

#include <cstring>

#include "framework/trace/event_source.h"
#include "trace_test_support.h"

namespace {

using loom::EventSource;
using loom::RecordPlan;
using trace_test::RecordCollector;
using trace_test::withId;
using Bytes = std::vector<uint8_t>;

struct FieldSpec {
    int32_t type;
    uint16_t size;
    uint16_t maxSize;
};

struct Layout {
    const char* name;
    std::vector<FieldSpec> fields;
    RecordPlan::State plan;
};

// Planned: the arguments' types allow a plan. Reference: one more argument,
// a byte block, keeps it field by field; in every layout below the block
// lands beyond the last field or on one of unusable width, so it adds no bytes.
using Planned = EventSource<uint32_t, const char*, uint64_t, short, const void*>;
using Reference = EventSource<uint32_t, const char*, uint64_t, short, const void*, loom::size_and_pointer<1>>;

template <typename Source>
void describe(Source& source, const Layout& layout) {
    for (const FieldSpec& field : layout.fields)
        source.addField("F", "field", field.type, field.size, field.maxSize);
}

// The bytes behind the class id, which differs between the two sources.
Bytes behindId(const uint8_t* record, std::size_t size) {
    return Bytes(record + 2, record + size);
}

std::vector<Bytes> behindIds(const RecordCollector& collector) {
    std::vector<Bytes> result;
    for (const Bytes& record : collector.records) result.push_back(behindId(record.data(), record.size()));
    return result;
}

RecordPlan::State planOf(QTX::v1::EventClass* eventClass) {
    return static_cast<loom::LOOMEventClass*>(eventClass)->recordPlan().state();
}

constexpr RecordPlan::State kPlanned = RecordPlan::State::kPlanned;
constexpr RecordPlan::State kFieldByField = RecordPlan::State::kFieldByField;

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class PlannedRecords : public ::testing::TestWithParam<Layout> {};

// Fault: a plan that places, cuts or drops a value differently from the
// field writers. Both sources take the same events; their records and whole
// buffers (bytes earlier events left included) must match for every mask.
TEST_P(PlannedRecords, MatchTheFieldWriters) {
    const Layout& layout = GetParam();
    const uint32_t masks = 1u << layout.fields.size();
    const char* longText = "abcdefghijklmnopqrstuvwxyz";
    for (uint32_t mask = 0; mask < masks; ++mask) {
        SCOPED_TRACE(mask);
        Planned planned("P", "planned");
        Reference reference("R", "field by field");
        describe(planned, layout);
        describe(reference, layout);
        RecordCollector plannedRecords, referenceRecords;
        plannedRecords.subscribe(planned.getEventClass(mask));
        referenceRecords.subscribe(reference.getEventClass(mask));
        planned.fire(0x81828384, longText, 0x1122334455667788ull, -3, longText);
        reference.fire(0x81828384, longText, 0x1122334455667788ull, -3, longText, {0, nullptr});
        planned.fire(5, "hi", 6, 7, longText + 20);
        reference.fire(5, "hi", 6, 7, longText + 20, {0, nullptr});
        EXPECT_EQ(planOf(planned.getEventClass(mask)), layout.plan);
        EXPECT_EQ(behindIds(plannedRecords), behindIds(referenceRecords));
        ASSERT_EQ(planned.recordBufferSize(), reference.recordBufferSize());
        EXPECT_EQ(behindId(planned.recordBuffer(), planned.recordBufferSize()),
                  behindId(reference.recordBuffer(), reference.recordBufferSize()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    RecordPlans, PlannedRecords,
    ::testing::Values(
        Layout{"OneFieldPerArgument", {{0, 4, 0}, {5, 0, 8}, {0, 8, 0}, {1, 2, 0}, {0, 8, 0}}, kPlanned},
        // The integer waits at the text field, so every value moves up a field.
        Layout{"IntegerDroppedAtText", {{5, 0, 4}, {0, 4, 0}, {0, 2, 0}, {0, 3, 0}, {0, 8, 0}}, kPlanned},
        // The text is dropped at a 4-byte field; the 64-bit value fills it
        // (low bytes) and the untyped pointer lands on the text field.
        Layout{"PointerDroppedAtNumber", {{0, 4, 0}, {0, 4, 0}, {5, 0, 16}}, kPlanned},
        Layout{"UnusableWidth", {{0, 3, 0}, {0, 4, 0}}, kPlanned},
        // The untyped pointer is stored as its 8-byte value.
        Layout{"MoreFieldsThanArguments",
               {{0, 1, 0}, {5, 0, 30}, {0, 2, 0}, {0, 4, 0}, {0, 8, 0}, {0, 3, 0}},
               kPlanned},
        // Room that depends on the value: written field by field.
        Layout{"TextWithoutMaximum", {{0, 4, 0}, {5, 0, 0}, {0, 8, 0}}, kFieldByField},
        Layout{"TwoHalves", {{0, 4, 0}, {5, 0, 8}, {0, 16, 0}}, kFieldByField},
        Layout{"ByteBlock", {{0, 4, 0}, {5, 0, 8}, {0, 8, 0}, {0, 0, 4}}, kFieldByField}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// The tag argument has no field until one is added.
struct BusSource : EventSource<uint32_t, bool, uint64_t, const char*> {
    BusSource() : EventSource("BUS", "address, write, data") {
        addField("ADDRESS", "address", 0, 4, 0);
        addField("WRITE", "write", 2, 1, 0);
        addField("DATA", "data", 0, 8, 0);
    }
};

// Fault: a plan kept past a change it depends on writes a stale layout.
TEST(RecordPlans, FollowEveryChangeOfConsumersClassesAndFields) {
    BusSource source;
    RecordCollector all, some;
    QTX::v1::EventClass* allFields = source.getEventClass(7);
    all.subscribe(allFields);
    source.fire(0x10, true, 0x20, "tag");
    EXPECT_EQ(all.records.back(),
              withId(allFields->getId(), Bytes{0x10, 0, 0, 0, 1, 0x20, 0, 0, 0, 0, 0, 0, 0}));

    // A second consumer on a class of a new mask.
    QTX::v1::EventClass* addressAndData = source.getEventClass(5);
    some.subscribe(addressAndData);
    source.fire(0x11, false, 0x21, "tag");
    EXPECT_EQ(all.records.back(),
              withId(allFields->getId(), Bytes{0x11, 0, 0, 0, 0, 0x21, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(some.records.back(),
              withId(addressAndData->getId(), Bytes{0x11, 0, 0, 0, 0x21, 0, 0, 0, 0, 0, 0, 0}));

    // The first consumer leaves.
    all.unsubscribe(allFields);
    source.fire(0x12, true, 0x22, "tag");
    EXPECT_EQ(all.records.size(), 2u);
    EXPECT_EQ(some.records.back(),
              withId(addressAndData->getId(), Bytes{0x12, 0, 0, 0, 0x22, 0, 0, 0, 0, 0, 0, 0}));

    // A field added: existing classes keep their layout, a new class takes
    // the field, and the buffer grows under them. A class whose mask already
    // selected the field's bit writes it too, behind its own record.
    RecordCollector every;
    QTX::v1::EventClass* everyField = source.getEventClass(~0u);
    Bytes behindEveryRecord;
    every.onRecord = [&] {
        const uint8_t* behind = source.recordBuffer() + everyField->getRecordSize();
        behindEveryRecord.assign(behind, behind + 8);
    };
    every.subscribe(everyField);
    source.fire(0x13, true, 0x23, "tag");
    EXPECT_EQ(behindEveryRecord, Bytes(8, 0));
    source.addField("TAG", "tag", 5, 0, 6);
    QTX::v1::EventClass* withTag = source.getEventClass(0xd);
    RecordCollector tagged;
    tagged.subscribe(withTag);
    source.fire(0x14, false, 0x24, "tag");
    EXPECT_EQ(behindEveryRecord, (Bytes{4, 0, 't', 'a', 'g', 0, 0, 0}));
    EXPECT_EQ(some.records.back(),
              withId(addressAndData->getId(), Bytes{0x14, 0, 0, 0, 0x24, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(tagged.records.back(), withId(withTag->getId(), Bytes{0x14, 0, 0, 0, 0x24, 0,   0,   0, 0, 0,
                                                                    0,    0, 4, 0, 't',  'a', 'g', 0, 0, 0}));
    EXPECT_EQ(planOf(withTag), kPlanned);
}

}  // namespace
