/*
 * Compares one published record with its expected values using non-fatal checks, so a single call
 * reports every field that differs.
 */
#include "tests/platform/parameter_records.h"

#include <gtest/gtest.h>

namespace platform_test {

void expectRecord(const quorix::QEDIParameterInfo_t& record, const ExpectedRecord& expected) {
    SCOPED_TRACE(expected.name);
    EXPECT_STREQ(record.name, expected.name);
    EXPECT_EQ(record.id, expected.id);
    EXPECT_EQ(record.dataType, expected.type);
    EXPECT_EQ(record.isRunTime, 0u);
    EXPECT_EQ(record.minValue, expected.minimum);
    EXPECT_EQ(record.maxValue, expected.maximum);
    EXPECT_EQ(record.defaultValue, expected.defaultValue);
    // Texts compare by content, and a null pointer matches only null, not an empty string.
    EXPECT_STREQ(record.defaultString, expected.defaultText);
    EXPECT_STREQ(record.description, expected.description);
}

}  // namespace platform_test
