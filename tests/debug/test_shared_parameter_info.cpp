// Shared parameter records: equal records are one copy, any differing byte
// of a field makes another, and a record outlives the source it was copied
// from and reads back as it was given.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "debug/core/shared_parameter_info.h"

namespace {

using quorix::QEDIParameterInfo_t;

QEDIParameterInfo_t countRecord() {
    return {0x10000001, "count", quorix::QEDI_PARAM_INT, "A number", 1, 0, 100, 7, ""};
}

// The shared copy read back has every field of `record`, texts byte for byte
// (past their terminators too).
void expectSameRecord(const loom::SharedParameterInfo& shared, const QEDIParameterInfo_t& record) {
    QEDIParameterInfo_t back;
    std::memset(back.description, '?', sizeof back.description);
    shared->copyTo(back);
    EXPECT_EQ(back.id, record.id);
    EXPECT_EQ(back.dataType, record.dataType);
    EXPECT_EQ(back.isRunTime, record.isRunTime);
    EXPECT_EQ(back.minValue, record.minValue);
    EXPECT_EQ(back.maxValue, record.maxValue);
    EXPECT_EQ(back.defaultValue, record.defaultValue);
    EXPECT_EQ(std::memcmp(back.name, record.name, sizeof back.name), 0);
    EXPECT_EQ(std::memcmp(back.description, record.description, sizeof back.description), 0);
    EXPECT_EQ(std::memcmp(back.defaultString, record.defaultString, sizeof back.defaultString), 0);
    EXPECT_STREQ(shared->name(), record.name);
}

TEST(SharedParameterInfo, EqualRecordsShareOneCopyThatOutlivesItsSource) {
    auto source = std::make_unique<QEDIParameterInfo_t>(countRecord());
    loom::SharedParameterInfo first = loom::shareParameterInfo(*source);
    QEDIParameterInfo_t same;
    std::memcpy(static_cast<void*>(&same), source.get(), sizeof same);
    source.reset();
    loom::SharedParameterInfo second = loom::shareParameterInfo(same);
    EXPECT_EQ(first.get(), second.get());
    expectSameRecord(first, same);
}

TEST(SharedParameterInfo, AnyDifferenceMakesASeparateCopy) {
    const QEDIParameterInfo_t base = countRecord();
    loom::SharedParameterInfo held = loom::shareParameterInfo(base);
    QEDIParameterInfo_t otherDefault = base;
    otherDefault.defaultValue = 8;
    QEDIParameterInfo_t otherText = base;
    otherText.description[1023] = 'x';  // past the terminator
    for (const QEDIParameterInfo_t* other : {&otherDefault, &otherText}) {
        loom::SharedParameterInfo copy = loom::shareParameterInfo(*other);
        EXPECT_NE(copy.get(), held.get());
        expectSameRecord(copy, *other);
    }
}

TEST(SharedParameterInfo, ARecordLetGoIsMadeAgainOnTheNextShare) {
    const QEDIParameterInfo_t record = countRecord();
    loom::shareParameterInfo(record).reset();
    loom::SharedParameterInfo again = loom::shareParameterInfo(record);
    ASSERT_NE(again, nullptr);
    expectSameRecord(again, record);
    EXPECT_EQ(loom::shareParameterInfo(record).get(), again.get());
}

}  // namespace
