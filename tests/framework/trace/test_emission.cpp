/*
 * Checks the exact bytes an event source writes for an event and which consumers receive them. The
 * record tests declare fields, ask for an event class by field mask, subscribe a collector and
 * fire; the record is a two-byte class id followed by the fields the mask selects. The source
 * builds it in one buffer that nested events write to as well, so later tests add fields,
 * callbacks and further events while a delivery is running. The counter tests need no fields: they
 * follow how many events pass before a trigger.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "framework/trace/event_source.h"
#include "trace_test_support.h"

namespace {

using loom::EventSource;
using trace_test::RecordCollector;
using trace_test::withId;
using Bytes = std::vector<uint8_t>;

// The numbers given to addField are type code, size in bytes and maximum size. The text has size 0
// and maximum 8, so it takes a two-byte length plus 8 reserved bytes; the three fields together
// need 4 + 1 + 10 = 15 bytes after the class id.
struct TextSource : EventSource<uint32_t, bool, const char*> {
    TextSource() : EventSource("TEXT", "int, bool, text") {
        addField("N", "number", 0, 4, 0);
        addField("B", "flag", 2, 1, 0);
        addField("T", "text", 5, 0, 8);
    }
};

// The parameters are the field mask, the text to fire and the expected bytes without the class id.
// Bit i of the mask selects field i, so 5 keeps the number and the text and leaves out the flag.
class TextRecords : public ::testing::TestWithParam<std::tuple<uint32_t, const char*, Bytes>> {};

TEST_P(TextRecords, GoldenBytes) {
    const auto& [mask, text, golden] = GetParam();
    TextSource source;
    RecordCollector collector;
    QTX::v1::EventClass* eventClass = source.getEventClass(mask);
    collector.subscribe(eventClass);
    source.fire(7, true, text);
    ASSERT_EQ(collector.records.size(), 1u);
    // Class ids are handed out process-wide, so the expected id is read from the class; a fixed
    // number would depend on which classes were created before.
    EXPECT_EQ(collector.records[0], withId(eventClass->getId(), golden));
}

// The stored length counts the terminating zero, so abc gives 4. With a maximum of 8, abcdefghij
// is cut to seven characters plus the zero.
INSTANTIATE_TEST_SUITE_P(
    EventRecords, TextRecords,
    ::testing::Values(
        // The 4 bytes behind the text are reserved and untouched (still zero).
        std::make_tuple(7u, "abc", Bytes{7, 0, 0, 0, 1, 4, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0}),
        std::make_tuple(7u, "abcdefghij", Bytes{7, 0, 0, 0, 1, 8, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0}),
        std::make_tuple(5u, "abc", Bytes{7, 0, 0, 0, 4, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0}),
        std::make_tuple(2u, "abc", Bytes{1})));

TEST(EventRecords, IntegerWidthsBlocksAndWideFields) {
    EventSource<uint64_t, short, loom::size_and_pointer<4>, uint64_t, uint64_t, int, int> source("W",
                                                                                                 "widths");
    // Size 2 keeps the low end of 0x1122334455667788, stored as 0x88 0x77 in little-endian order.
    source.addField("LOW", "two bytes of a 64-bit value", 0, 2, 0);
    source.addField("S", "sign-extended", 1, 4, 0);
    // The argument offers 6 bytes but the maximum is 4, so the length is written as 4, and 0xe and
    // 0xf are left out. Unlike a text, a block gets no terminating zero.
    source.addField("BLOCK", "bytes", 0, 0, 4);
    // A 16-byte field takes two 64-bit arguments in a row, so the first six arguments fill the
    // five fields.
    source.addField("WIDE", "two halves", 0, 16, 0);
    source.addField("LAST", "one more", 1, 1, 0);
    RecordCollector collector;
    QTX::v1::EventClass* eventClass = source.getEventClass(0x1f);
    collector.subscribe(eventClass);
    const uint8_t block[] = {0xa, 0xb, 0xc, 0xd, 0xe, 0xf};
    // Extra arguments beyond the last field are dropped.
    source.fire(0x1122334455667788ull, -2, {6, block}, 0x0101010101010101ull, 0x0202020202020202ull, -1, 99);
    ASSERT_EQ(collector.records.size(), 1u);
    EXPECT_EQ(collector.records[0],
              withId(eventClass->getId(),
                     Bytes{0x88, 0x77, 0xfe, 0xff, 0xff, 0xff, 4, 0, 0xa, 0xb, 0xc, 0xd, 1, 1,   1,
                           1,    1,    1,    1,    1,    2,    2, 2, 2,   2,   2,   2,   2, 0xff}));
}

TEST(EventRecords, ArgumentThatDoesNotFitShiftsTheRest) {
    EventSource<uint32_t, const char*, uint32_t> source("SHIFT", "a text field refuses integers");
    // The text gets a length of 3 and 4 reserved bytes, and 7 lands in N, which makes 2 + 4 + 4 =
    // 10 bytes after the id.
    source.addField("T", "text", 5, 0, 4);
    source.addField("N", "number", 0, 4, 0);
    RecordCollector collector;
    QTX::v1::EventClass* eventClass = source.getEventClass(3);
    collector.subscribe(eventClass);
    // The integer is dropped at the text field, so the text and the second
    // integer move up one field each.
    source.fire(5, "ab", 7);
    ASSERT_EQ(collector.records.size(), 1u);
    EXPECT_EQ(collector.records[0], withId(eventClass->getId(), Bytes{3, 0, 'a', 'b', 0, 0, 7, 0, 0, 0}));
}

// Fault: a text field declared without a maximum size reserves no room; its
// text is cut at the end of the record buffer instead of overrunning it.
TEST(EventRecords, UnboundedTextStopsAtTheBufferEnd) {
    EventSource<const char*> source("OPEN", "text without a maximum");
    source.addField("T", "text", 5, 0, 0);
    RecordCollector collector;
    collector.subscribe(source.getEventClass(1));
    const std::string longText(200, 'x');
    source.fire(longText.c_str());
    const size_t size = source.recordBufferSize();
    // Two bytes of id, two of length and 8 spare bytes at the end of the buffer; the text can use
    // only the spare ones.
    ASSERT_EQ(size, 2u + 2 + 8);
    const uint8_t* buffer = source.recordBuffer();
    uint16_t length = 0;
    std::memcpy(&length, buffer + 2, 2);
    // 12 - 4 = 8 bytes remain from offset 4: seven times x and the terminating zero in the last
    // byte.
    EXPECT_EQ(length, size - 4);
    EXPECT_EQ(buffer[4], 'x');
    EXPECT_EQ(buffer[size - 1], 0);
}

// Fault: a string field added once the buffer exists gives later classes
// records larger than the buffer; a consumer copying getRecordSize() bytes
// then reads past it.
TEST(RecordBounds, LateStringFieldGrowsTheBuffer) {
    EventSource<uint32_t, const char*> source("LATE", "a text added after subscribing");
    source.addField("N", "number", 0, 4, 0);
    RecordCollector early;
    QTX::v1::EventClass* earlyClass = source.getEventClass(1);
    early.subscribe(earlyClass);
    // The buffer is sized from the only field declared so far: 2 for the id, 4 for the number and
    // 8 spare bytes, 14 in all.
    ASSERT_EQ(source.recordBufferSize(), 2u + 4 + 8);
    source.addField("T", "text", 5, 0, 64);
    RecordCollector late;
    QTX::v1::EventClass* lateClass = source.getEventClass(3);
    late.subscribe(lateClass);
    // 2 + 4 + 2 + 64 = 72, more than the 14 bytes the buffer had, so it must grow before the next
    // event is written.
    EXPECT_EQ(lateClass->getRecordSize(), 72u);
    EXPECT_GE(source.recordBufferSize(), lateClass->getRecordSize());
    source.fire(5, "hello");
    ASSERT_EQ(late.records.size(), 1u);
    Bytes text(64, 0);
    std::memcpy(text.data(), "hello", 6);
    Bytes golden{5, 0, 0, 0, 6, 0};
    golden.insert(golden.end(), text.begin(), text.end());
    EXPECT_EQ(late.records[0], withId(lateClass->getId(), golden));
    ASSERT_EQ(early.records.size(), 1u);
    EXPECT_EQ(early.records[0], withId(earlyClass->getId(), Bytes{5, 0, 0, 0}));
}

// Fault: growing the buffer while a callback runs would free the record that
// callback holds. It grows when the delivery ends; a class created meanwhile
// receives no record until then.
TEST(RecordBounds, FieldAddedDuringDeliveryGrowsTheBufferAfterIt) {
    EventSource<uint32_t, const char*> source("LATE", "a text added by a callback");
    source.addField("N", "number", 0, 4, 0);
    RecordCollector outer, late;
    QTX::v1::EventClass* lateClass = nullptr;
    outer.onRecord = [&] {
        // The nested fire below enters this callback again. lateClass is set before that fire, so
        // the second entry returns here instead of recursing.
        if (lateClass != nullptr) return;
        const uint8_t* held = source.recordBuffer();
        source.addField("T", "text", 5, 0, 64);
        lateClass = source.getEventClass(3);
        late.subscribe(lateClass);
        source.fire(6, "nested");
        EXPECT_EQ(source.recordBuffer(), held);
        // Offset 2 is the first byte after the class id; the nested event wrote its 6 over the 5
        // of the event still being delivered.
        EXPECT_EQ(held[2], 6);
    };
    outer.subscribe(source.getEventClass(1));
    source.fire(5, "outer");
    EXPECT_TRUE(late.records.empty());
    EXPECT_EQ(source.recordBufferSize(), 2u + 4 + 66 + 8);
    source.fire(7, "after");
    ASSERT_EQ(late.records.size(), 1u);
    EXPECT_EQ(late.records[0].size(), 72u);
    EXPECT_EQ(late.records[0][2], 7);
    // The text starts at offset 8: 2 for the id, 4 for the number and 2 for the length.
    EXPECT_STREQ(reinterpret_cast<const char*>(&late.records[0][8]), "after");
}

TEST(EventDelivery, CallbackRemovingItselfDuringDelivery) {
    EventSource<uint32_t> source("D", "delivery");
    source.addField("V", "value", 0, 4, 0);
    QTX::v1::EventClass* eventClass = source.getEventClass(1);
    RecordCollector first, selfRemoving, last;
    // The removal happens while the source is going through its callbacks. The others must still
    // get the current event, hence 2 records for each of them and 1 here.
    selfRemoving.onRecord = [&] { selfRemoving.unsubscribe(eventClass); };
    first.subscribe(eventClass);
    selfRemoving.subscribe(eventClass);
    last.subscribe(eventClass);
    source.fire(1);
    source.fire(2);
    EXPECT_EQ(first.records.size(), 2u);
    EXPECT_EQ(selfRemoving.records.size(), 1u);
    EXPECT_EQ(last.records.size(), 2u);
    first.unsubscribe(eventClass);
    last.unsubscribe(eventClass);
    EXPECT_FALSE(source.isActive());
}

TEST(EventDelivery, CallbackAddedDuringDeliveryWaitsForTheNextEvent) {
    EventSource<uint32_t> source("D", "delivery");
    source.addField("V", "value", 0, 4, 0);
    QTX::v1::EventClass* eventClass = source.getEventClass(1);
    RecordCollector adder, added;
    adder.onRecord = [&] {
        // The collector stores the record before onRecord runs, so a size of 1 means the first
        // event. Without the check, the second event would subscribe added once more.
        if (adder.records.size() == 1) added.subscribe(eventClass);
    };
    adder.subscribe(eventClass);
    source.fire(1);
    EXPECT_TRUE(added.records.empty());
    source.fire(2);
    EXPECT_EQ(added.records.size(), 1u);
}

TEST(EventDelivery, NestedEventRewritesTheSharedRecord) {
    EventSource<uint32_t> source("N", "nested");
    source.addField("V", "value", 0, 4, 0);
    QTX::v1::EventClass* eventClass = source.getEventClass(1);
    RecordCollector outer, after;
    outer.onRecord = [&] {
        // The nested record brings the size to 2, which ends the recursion.
        if (outer.records.size() == 1) source.fire(9);
    };
    outer.subscribe(eventClass);
    after.subscribe(eventClass);
    source.fire(1);
    ASSERT_EQ(after.records.size(), 2u);
    // outer gets 1 and fires 9, which both collectors receive. Back in the first delivery, after
    // is handed the same buffer, now holding 9, so it never sees the 1.
    EXPECT_EQ(after.records[0][2], 9);
    EXPECT_EQ(after.records[1][2], 9);
    EXPECT_EQ(source.getEventCount(), 2u);
}

struct TriggerCounter : loom::EventCounter {
    int triggers = 0;
    void trigger() override { ++triggers; }
};

TEST(EventCounters, TriggerAtTheKthEventAndFreezeOnRemoval) {
    EventSource<> source("C", "counted");
    source.fire();
    EXPECT_EQ(source.getEventCount(), 0u) << "an inactive source counts nothing";
    TriggerCounter counter;
    // The trigger comes when base plus count wraps to zero in 32 bits. From UINT32_MAX - 2 that
    // takes three events, so the first two must leave triggers at 0.
    counter.setBase(UINT32_MAX - 2);
    counter.setEnabled(true);
    EXPECT_EQ(source.addEventCounter(&counter), 0);
    EXPECT_TRUE(source.isActive());
    source.fire();
    source.fire();
    EXPECT_EQ(counter.triggers, 0);
    source.fire();
    EXPECT_EQ(counter.triggers, 1);
    EXPECT_EQ(counter.getCount(), 0u);
    for (int i = 0; i < 10; ++i) source.fire();
    EXPECT_EQ(counter.triggers, 1);
    EXPECT_EQ(source.removeEventCounter(&counter), 0);
    EXPECT_EQ(counter.getCount(), 10u);
    source.updateActivation();
    EXPECT_FALSE(source.isActive());
    EXPECT_EQ(counter.getCount(), 10u);
    // Removing a counter that is no longer registered answers 0 as well.
    EXPECT_EQ(source.removeEventCounter(&counter), 0);
}

TEST(EventCounters, TriggerMayRemoveItself) {
    EventSource<> source("C", "counted");
    struct SelfRemoving : loom::EventCounter {
        EventSource<>* source = nullptr;
        int triggers = 0;
        void trigger() override {
            ++triggers;
            source->removeEventCounter(this);
        }
    } counter;
    counter.source = &source;
    // This counter triggers at the first event and other at the second. If the removal made the
    // source skip other during the first event, other would be one short after two events and
    // would not trigger.
    counter.setBase(UINT32_MAX);
    counter.setEnabled(true);
    TriggerCounter other;
    other.setBase(UINT32_MAX - 1);
    other.setEnabled(true);
    source.addEventCounter(&counter);
    source.addEventCounter(&other);
    source.fire();
    source.fire();
    EXPECT_EQ(counter.triggers, 1);
    EXPECT_EQ(other.triggers, 1);
    source.removeEventCounter(&other);
    EXPECT_FALSE(source.isActive());
}

}  // namespace
