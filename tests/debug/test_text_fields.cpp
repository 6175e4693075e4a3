// The 1024-byte text rule of the debug-interface records, the record
// constructors that apply it, and the access-function result mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "debug/core/qedi_records.h"

namespace {

// Checks the fixed-size text fields byte by byte, the records built on them and the mapping of
// access results to status codes. The copy tests fill a field with 'x' first, so that bytes the
// copy leaves alone stay visible, and the helper scans from an index to the end to prove the tail
// is zero. The mapping tests capture stderr around the calls, because one of the two conversions
// reports unknown codes there and the other stays silent.
bool allZeroFrom(const char* field, std::size_t from, std::size_t size = quorix::kTextFieldSize) {
    for (std::size_t i = from; i < size; ++i)
        if (field[i] != 0) return false;
    return true;
}

TEST(TextField, CopiesUpTo1023CharactersAndZeroFillsTheRest) {
    struct Case {
        std::size_t length;
        std::size_t stored;
    };
    // The lengths straddle the limit: 1023 is the longest text stored whole, and 1024 already
    // loses its last character to the terminator.
    for (Case c :
         {Case{0, 0}, Case{5, 5}, Case{1022, 1022}, Case{1023, 1023}, Case{1024, 1023}, Case{2000, 1023}}) {
        char field[quorix::kTextFieldSize];
        std::memset(field, 'x', sizeof field);
        const std::string source(c.length, 'a');
        copyToField1024(field, source.c_str());
        EXPECT_EQ(std::string(field), std::string(c.stored, 'a')) << c.length;
        // The scan starts at the terminator itself; for 1023 stored characters it covers just the
        // last byte.
        EXPECT_TRUE(allZeroFrom(field, c.stored)) << c.length;
    }
}

TEST(TextField, NullSourceClearsOnlyTheFirstByte) {
    char field[quorix::kTextFieldSize];
    std::memset(field, 'x', sizeof field);
    // With a null source the field reads as empty, but its old bytes remain after the first, so a
    // record compared bytewise needs its fields cleared separately.
    copyToField1024(field, nullptr);
    EXPECT_EQ(field[0], '\0');
    EXPECT_EQ(field[1], 'x');
    EXPECT_EQ(field[1023], 'x');
}

TEST(TextField, RecordConstructorsApplyTheRuleAndNullGivesAnEmptyField) {
    const std::string longText(2000, 'd');
    quorix::QEDIParameterInfo_t parameter(7, "size", quorix::QEDI_PARAM_INT, nullptr, 1, -5, 5, 3,
                                          longText.c_str());
    EXPECT_EQ(parameter.id, 7u);
    EXPECT_STREQ(parameter.name, "size");
    // Stronger than the bare copy's result for null, which would leave bytes 1 to 1023 as they
    // were.
    EXPECT_TRUE(allZeroFrom(parameter.description, 0));
    EXPECT_EQ(std::strlen(parameter.defaultString), 1023u);
    EXPECT_EQ(parameter.minValue, -5);
    EXPECT_EQ(parameter.maxValue, 5);
    EXPECT_EQ(parameter.defaultValue, 3);
    EXPECT_EQ(parameter.isRunTime, 1u);

    quorix::QEDITargetInfo_t shortForm("QFXBusRouter", "1.0", "Allow transactions to be routed arbitrarily.",
                                       "Bus", 4);
    EXPECT_EQ(shortForm.id, 0u);
    EXPECT_STREQ(shortForm.targetName, "QFXBusRouter");
    EXPECT_TRUE(allZeroFrom(shortForm.instanceName, 0));
    EXPECT_STREQ(shortForm.classification, "Bus");
    EXPECT_EQ(shortForm.parameterCount, 4u);
    EXPECT_EQ(shortForm.executesSoftware, 0);
    EXPECT_EQ(shortForm.count2 + shortForm.count3 + shortForm.flag2, 0u);
    EXPECT_TRUE(allZeroFrom(shortForm.text6, 0));
    EXPECT_TRUE(allZeroFrom(shortForm.text7, 0));
}

TEST(TextField, FactoryErrorRecordStartsWithoutErrorOrParameterId) {
    quorix::QEDIFactoryErrorMessage_t error;
    EXPECT_EQ(error.errorCode, 0u);
    // All ones stands for no parameter, since 0 is an id that a parameter can have.
    EXPECT_EQ(error.erroneousParameterId, 0xFFFFFFFFu);
    EXPECT_EQ(error.errorFlag, 0u);
}

TEST(AccessFuncResult, KnownCodesPassUnchangedAndLargerOnesBecomeGeneralError) {
    for (AccessFuncResult code = 0; code <= 11; ++code) {
        // Each capture has to be ended by its matching get before the next one starts, hence the
        // pair inside the loop.
        testing::internal::CaptureStderr();
        EXPECT_EQ(AccessFuncResultToQediStatus(code), code);
        EXPECT_EQ(accessFuncResultToStatus(code), code);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // 12 is the first value past the known codes and 0xFFFFFFFF the largest the type holds.
    for (AccessFuncResult code : {12u, 1000u, 0xFFFFFFFFu}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(accessFuncResultToStatus(code), quorix::QEDI_RET_GENERAL_ERROR);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the memory path converts silently";
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(AccessFuncResultToQediStatus(12), quorix::QEDI_RET_GENERAL_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "QEDIBase::AccessFuncResultToQediStatus(): unknown AccessFuncResult value '12'\n");
}

}  // namespace
