/*
 * Checks what an event source shows its consumers besides the record bytes: class layouts derived
 * from a field mask, class ids, field and enumeration lookups, and the active state. A source
 * becomes active when a callback or counter is registered, and a change of that state is passed on
 * to registered flag bytes and to the activationChanged hook. The tests add and remove consumers
 * in different orders to show when the state changes and when it must stay as it is.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/trace/event_source.h"
#include "trace_test_support.h"

namespace {

using loom::EventSource;
using loom::EventSourceBase;
using trace_test::RecordCollector;

// Counts the hook calls of a source.
class HookedSource : public EventSource<uint32_t> {
public:
    HookedSource() : EventSource<uint32_t>("HOOKED", "counts its hooks") { addField("V", "value", 0, 4, 0); }
    // Keeps the reported states in order, so a test notices a missing call as well as a repeated
    // one.
    void activationChanged(bool active) override { changes.push_back(active); }
    std::vector<bool> changes;
};

struct LayoutSource : EventSource<uint32_t, const char*, uint64_t> {
    LayoutSource() : EventSource("LAYOUT", "three fields") {
        addField("A", "four bytes", 0, 4, 0);
        addField("B", "text", 5, 0, 64);
        addField("C", "eight bytes", 0, 8, 0);
    }
};

TEST(EventClass, LayoutFollowsTheMask) {
    LayoutSource source;
    struct Case {
        uint32_t mask;
        std::vector<int64_t> offsets;
        uint64_t size;
    };
    // For mask 7, A starts at 2 behind the id. B is at 8, not 6, because its offset points past
    // the two-byte length to the text itself. C follows at 8 + 64 = 72 and ends at 80. Without B,
    // C moves up to 6. Mask 0 leaves just the id.
    for (const Case& c : {Case{7, {2, 8, 72}, 80}, Case{5, {2, 6}, 14}, Case{0, {}, 2}}) {
        SCOPED_TRACE(c.mask);
        QTX::v1::EventClass* eventClass = source.getEventClass(c.mask);
        ASSERT_EQ(eventClass->getNumberOfFields(), c.offsets.size());
        for (size_t j = 0; j < c.offsets.size(); ++j)
            EXPECT_EQ(eventClass->getFieldOffset(static_cast<int32_t>(j)), c.offsets[j]);
        // 0 can stand for no such field, because the id occupies the first two bytes and no field
        // starts there.
        EXPECT_EQ(eventClass->getFieldOffset(-1), 0);
        EXPECT_EQ(eventClass->getFieldOffset(static_cast<int32_t>(c.offsets.size())), 0);
        EXPECT_EQ(eventClass->getField(static_cast<int32_t>(c.offsets.size())), nullptr);
        EXPECT_EQ(eventClass->getField(-1), nullptr);
        EXPECT_EQ(eventClass->getRecordSize(), c.size);
    }
    // Indexes within a class count the selected fields only: with mask 5, C is field 1 of the
    // class but field 2 of the source.
    QTX::v1::EventClass* odd = source.getEventClass(5);
    EXPECT_EQ(odd->getFieldIndex("C"), 1);
    EXPECT_EQ(odd->getFieldIndex("B"), -1);
    EXPECT_EQ(odd->getFieldIndex("missing"), -1);
    EXPECT_EQ(odd->getField(1), source.getField(2));
    EXPECT_EQ(source.getUsedFieldMask(), 7u);
    EXPECT_EQ(source.getMaxRecordSize(), 2u + 4 + 66 + 8);
}

TEST(EventClass, IdsAreProcessWideAndStable) {
    LayoutSource a, b;
    QTX::v1::EventClass* first = a.getEventClass(1);
    // A repeated mask gives back the same object and uses up no id, so the next one goes to the
    // class of b. The casts keep the comparisons right when a 16-bit id wraps from 65535 to 0.
    EXPECT_EQ(a.getEventClass(1), first);
    QTX::v1::EventClass* second = b.getEventClass(1);
    EXPECT_EQ(second->getId(), static_cast<uint16_t>(first->getId() + 1));
    EXPECT_EQ(a.getEventClass(2)->getId(), static_cast<uint16_t>(second->getId() + 1));
    EXPECT_EQ(first->getSource(), &a);
    EXPECT_EQ(first->request(1, 2), QTX::v1::kConsumerRefused);
}

TEST(EventSource, ActivationFollowsCallbacks) {
    HookedSource source;
    uint8_t byte = 7;
    source.addActivationFlag(&byte);
    source.addActivationFlag(nullptr);
    // Registering a flag writes the current state at once: the 7 becomes 0 here, and late becomes
    // 1 further down. The null pointer is accepted without effect.
    EXPECT_EQ(byte, 0);
    QTX::v1::EventClass* eventClass = source.getEventClass(1);
    EXPECT_FALSE(source.isActive());
    RecordCollector collector;
    EXPECT_EQ(collector.subscribe(eventClass), QTX::v1::kConsumerOk);
    EXPECT_TRUE(source.isActive());
    EXPECT_EQ(byte, 1);
    uint8_t late = 0;
    source.addActivationFlag(&late);
    EXPECT_EQ(late, 1);
    EXPECT_EQ(collector.unsubscribe(eventClass), QTX::v1::kConsumerOk);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(late, 0);
    // One call per change: adding a flag to an active source does not reach the hook.
    EXPECT_EQ(source.changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(collector.unsubscribe(eventClass), QTX::v1::kConsumerNotFound);
}

TEST(EventSource, CounterChangesDoNotDisturbAnActiveFlag) {
    HookedSource source;
    RecordCollector collector;
    collector.subscribe(source.getEventClass(1));
    struct Observer : ActivationFlagObserver {
        int calls = 0;
        void flagChanged(uint8_t) override { ++calls; }
        void flagDestroyed() override {}
    } observer;
    source.getActivationFlag().addObserver(&observer);
    // The callback keeps the source active throughout, so a counter coming and going is no change
    // that the observer should hear about.
    uint64_t counter = 0;
    source.addCounterPointer64(&counter);
    source.removeCounterPointer64(&counter);
    EXPECT_EQ(observer.calls, 0);
    EXPECT_EQ(source.removeCounterPointer64(&counter), QTX::v1::kConsumerNotFound);
    // Locals are destroyed in reverse order, so the observer goes before the source and has to be
    // taken off first.
    source.getActivationFlag().removeObserver(&observer);
}

TEST(EventSource, DuplicateRegistrationsCountOnce) {
    HookedSource source;
    uint32_t counter = 0;
    source.addCounterPointer32(&counter);
    // Each registration stands on its own. The pointer is held twice, so one event adds 2, and one
    // removal leaves the other registration in place and the source active.
    source.addCounterPointer32(&counter);
    source.fire(1);
    EXPECT_EQ(counter, 2u);
    EXPECT_EQ(source.removeCounterPointer32(&counter), QTX::v1::kConsumerOk);
    EXPECT_TRUE(source.isActive());

    RecordCollector collector;
    QTX::v1::EventClass* eventClass = source.getEventClass(1);
    collector.subscribe(eventClass);
    collector.subscribe(eventClass);
    source.fire(2);
    EXPECT_EQ(collector.records.size(), 2u);
    // Takes off one of the two subscriptions. Once the last counter registration is gone too, the
    // remaining subscription alone keeps the source active.
    collector.unsubscribe(eventClass);
    source.removeCounterPointer32(&counter);
    EXPECT_TRUE(source.isActive());
}

TEST(EventSource, RemoveAllConsumersKeepsTheStateUntilTheNextUpdate) {
    HookedSource source;
    RecordCollector collector;
    collector.subscribe(source.getEventClass(1));
    uint64_t counter = 0;
    source.addCounterPointer64(&counter);
    // Drops the callback and the counter without working out the state again, so switching the
    // source off takes updateActivation as well.
    source.removeAllConsumers();
    EXPECT_TRUE(source.isActive());
    source.updateActivation();
    EXPECT_FALSE(source.isActive());
    source.fire(3);
    EXPECT_TRUE(collector.records.empty());
    EXPECT_EQ(counter, 0u);
}

TEST(EventSource, FieldLookups) {
    LayoutSource source;
    EXPECT_EQ(source.getField(3), nullptr);
    EXPECT_EQ(source.getField(-1), nullptr);
    EXPECT_EQ(source.getFieldByName("nope"), nullptr);
    EXPECT_EQ(source.getFieldByName("B"), source.getField(1));
    EXPECT_EQ(source.getField(1)->getSource(), &source);
    EXPECT_EQ(source.getField(1)->getIndex(), 1);
    // Maximum size 0 with a size becomes the size.
    EXPECT_EQ(source.getField(2)->getMaxSize(), 8);
    // The new field takes its type and maximum size from the given one. The result is its index, 3
    // after A, B and C.
    const auto index =
        source.addFieldLike("D", "like B", *static_cast<const loom::LOOMEventFieldType*>(source.getField(1)));
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(source.getField(3)->getType(), 5);
    EXPECT_EQ(source.getField(3)->getMaxSize(), 64);
}

TEST(EventSource, NullTextsAreRefused) {
    EXPECT_THROW(EventSource<>(nullptr, "d"), std::invalid_argument);
    EventSource<> source("S", "d");
    EXPECT_THROW(source.addField(nullptr, "d", 0, 4, 0), std::invalid_argument);
    EXPECT_THROW(source.setName(static_cast<const char*>(nullptr)), std::invalid_argument);
}

TEST(EnumElements, SortedUniqueUnsigned) {
    EventSource<uint32_t> source("E", "enum");
    source.addField("F", "enum field", 3, 4, 0);
    EXPECT_TRUE(source.addEnumElement(0, 5, "five"));
    EXPECT_TRUE(source.addEnumElement(0, 1, "one"));
    EXPECT_TRUE(source.addEnumElement(0, 3, "three"));
    // Taken as unsigned, 0x80000000 is the largest value and sorts last; as a signed number it
    // would come first.
    EXPECT_TRUE(source.addEnumElement(0, 0x80000000u, "high"));
    EXPECT_FALSE(source.addEnumElement(0, 3, "again"));
    EXPECT_FALSE(source.addEnumElement(1, 3, "no field"));
    EXPECT_FALSE(source.addEnumElement(-1, 3, "negative"));
    const QTX::v1::EventFieldType* field = source.getField(0);
    ASSERT_EQ(field->getNumberOfEnumElements(), 4u);
    const uint32_t expected[] = {1, 3, 5, 0x80000000u};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(field->getEnumElement(i).value, expected[i]);
    // Names are found by value, elements by position. Value 4 is not in the list and position 4 is
    // just past its end; both give a null name.
    EXPECT_STREQ(field->getEnumName(3), "three");
    EXPECT_EQ(field->getEnumName(4), nullptr);
    EXPECT_EQ(field->getEnumElement(4).name, nullptr);
    EXPECT_EQ(field->getEnumElement(UINT32_MAX).name, nullptr);

    EXPECT_TRUE(source.renameEnumElement(0, 1, "uno"));
    EXPECT_STREQ(field->getEnumName(1), "uno");
    EXPECT_FALSE(source.renameEnumElement(0, 2, "dos"));
    EXPECT_TRUE(source.removeEnumElement(0, 5));
    EXPECT_FALSE(source.removeEnumElement(0, 5));
    EXPECT_FALSE(source.removeEnumElement(-3, 1));
    EXPECT_EQ(field->getNumberOfEnumElements(), 3u);
}

}  // namespace
