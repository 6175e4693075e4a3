// Shared parameter records: equal records are one copy, any differing byte
// makes another, and a record outlives the source it was copied from.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "debug/core/shared_parameter_info.h"

namespace {

using quorix::QEDIParameterInfo_t;

QEDIParameterInfo_t countRecord() {
    return {0x10000001, "count", quorix::QEDI_PARAM_INT, "A number", 1, 0, 100, 7, ""};
}

TEST(SharedParameterInfo, EqualRecordsShareOneCopyThatOutlivesItsSource) {
    auto source = std::make_unique<QEDIParameterInfo_t>(countRecord());
    loom::SharedParameterInfo first = loom::shareParameterInfo(*source);
    QEDIParameterInfo_t same;
    std::memcpy(static_cast<void*>(&same), source.get(), sizeof same);
    source.reset();
    loom::SharedParameterInfo second = loom::shareParameterInfo(same);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(std::memcmp(first.get(), &same, sizeof same), 0);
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
        EXPECT_EQ(std::memcmp(copy.get(), other, sizeof *other), 0);
    }
}

TEST(SharedParameterInfo, ARecordLetGoIsMadeAgainOnTheNextShare) {
    const QEDIParameterInfo_t record = countRecord();
    loom::shareParameterInfo(record).reset();
    loom::SharedParameterInfo again = loom::shareParameterInfo(record);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::memcmp(again.get(), &record, sizeof record), 0);
    EXPECT_EQ(loom::shareParameterInfo(record).get(), again.get());
}

}  // namespace
