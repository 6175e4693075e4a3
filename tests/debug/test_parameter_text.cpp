// Parameter values from text, their checks against ranges and types, and
// the error records the checks fill.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "debug/core/parameter_text.h"

namespace {

// Sends tables of texts and values through the conversions and checks, and compares the status,
// the value and the error record. describe() makes the parameter, valueOf() the value, and
// expectError() compares a filled record, relying on the id 42 that describe() sets by default.
// Range cases run twice, as text and as the converted value, because both checks must agree.
// Failed conversions must leave their target alone and passing checks the error record, so many
// tests preset a target to make a stray write visible.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The default range 0 to 0 is a real one for integers and admits only 0; booleans and texts are
// not measured against it. Passing another id would make expectError() fail.
quorix::QEDIParameterInfo_t describe(uint32_t dataType, int64_t minValue = 0, int64_t maxValue = 0,
                                     uint32_t id = 42) {
    return quorix::QEDIParameterInfo_t(id, "p", dataType, "", 0, minValue, maxValue, 0, "");
}

// Integers and booleans both travel in intValue; tests that need text fill stringValue themselves.
quorix::QEDIParameterValue_t valueOf(uint32_t dataType, int64_t intValue = 0) {
    quorix::QEDIParameterValue_t value;
    value.dataType = dataType;
    value.intValue = intValue;
    return value;
}

// An errorFlag of 1 marks a filled record; a check that passes leaves it at 0.
void expectError(const quorix::QEDIFactoryErrorMessage_t& error, uint32_t code, const char* message) {
    EXPECT_EQ(error.errorCode, code);
    EXPECT_EQ(error.erroneousParameterId, 42u);
    EXPECT_STREQ(error.message, message);
    EXPECT_EQ(error.errorFlag, 1u);
}

TEST(ParameterText, IntegerTextsConvertLikeStrtoullOfTheWholeText) {
    struct Case {
        const char* text;
        bool converts;
        int64_t value;
    };
    // The base follows the prefix: "0x10" is 16, "010" is octal 8, and "08" is refused because 8
    // is no octal digit. Results are 64-bit patterns read as signed, so 2^64 - 1 becomes -1 and
    // 2^63 becomes the minimum, while 2^64 overflows and is refused. strtoull itself would skip
    // leading blanks and ignore trailing text; here both are errors.
    const Case cases[] = {
        {"0x10", true, 16},
        {"0X1f", true, 31},
        {"010", true, 8},
        {"-1", true, -1},
        {"18446744073709551615", true, -1},
        {"0xffffffffffffffff", true, -1},
        {"9223372036854775808", true, kMin},
        {"12 ", false, 0},
        {"0x", false, 0},
        {"18446744073709551616", false, 0},
        {"08", false, 0},
        {"abc", false, 0},
        {" ", false, 0},
        {"", false, 0},
        {"  7", false, 0},
        {"\t7", false, 0},
        {"\n-1", false, 0},
    };
    for (const Case& c : cases) {
        // 99 is the result of none of the texts, so finding it afterwards shows that a refused
        // text left the value unchanged.
        quorix::QEDIParameterValue_t value = valueOf(quorix::QEDI_PARAM_INT, 99);
        EXPECT_EQ(setParameterValueFromText(value, c.text),
                  c.converts ? quorix::QEDI_RET_OK : quorix::QEDI_RET_INVALID_ARGUMENT)
            << '"' << c.text << '"';
        EXPECT_EQ(value.intValue, c.converts ? c.value : 99) << '"' << c.text << '"';
    }
    quorix::QEDIParameterValue_t value = valueOf(quorix::QEDI_PARAM_INT, 99);
    // Three characters: '5', a zero byte and '1'. A conversion that stops at the zero byte would
    // accept 5. The literal is split because "\01" would be read as a single octal escape.
    EXPECT_EQ(setParameterValueFromText(value, std::string("5\0"
                                                           "1",
                                                           3)),
              quorix::QEDI_RET_INVALID_ARGUMENT);
}

TEST(ParameterText, BooleanAndTextValuesAndUnknownTypes) {
    // The preset 7 is neither 0 nor 1, so the first check sees a real write. The refused "2" must
    // then leave the 0 from "off" in place.
    quorix::QEDIParameterValue_t flag = valueOf(quorix::QEDI_PARAM_BOOL, 7);
    EXPECT_EQ(setParameterValueFromText(flag, "TRUE"), quorix::QEDI_RET_OK);
    EXPECT_EQ(flag.intValue, 1);
    EXPECT_EQ(setParameterValueFromText(flag, "off"), quorix::QEDI_RET_OK);
    EXPECT_EQ(flag.intValue, 0);
    EXPECT_EQ(setParameterValueFromText(flag, "2"), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(flag.intValue, 0);

    quorix::QEDIParameterValue_t text = valueOf(quorix::QEDI_PARAM_STRING);
    // Filling the array with 'x' first makes the check of byte 1023 meaningful: it is zero only if
    // the conversion also clears what lies behind the short text.
    std::memset(text.stringValue, 'x', sizeof text.stringValue);
    EXPECT_EQ(setParameterValueFromText(text, "file.txt"), quorix::QEDI_RET_OK);
    EXPECT_STREQ(text.stringValue, "file.txt");
    EXPECT_EQ(text.stringValue[1023], '\0');
    // 1023 characters and the terminator just fill the 1024-byte array. One character more is
    // refused without a partial copy, so the first byte is still 'a' from the previous call.
    EXPECT_EQ(setParameterValueFromText(text, std::string(1023, 'a')), quorix::QEDI_RET_OK);
    EXPECT_EQ(setParameterValueFromText(text, std::string(1024, 'b')), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(text.stringValue[0], 'a');

    quorix::QEDIParameterValue_t unknown = valueOf(4);
    EXPECT_EQ(setParameterValueFromText(unknown, "1"), quorix::QEDI_RET_INVALID_ARGUMENT);
    std::string out = "unchanged";
    // An unknown type fails in this direction too, and the output string must not be cleared on
    // the way.
    EXPECT_EQ(parameterValueToText(unknown, out), quorix::QEDI_RET_INVALID_ARGUMENT);
    EXPECT_EQ(out, "unchanged");
}

TEST(ParameterText, ValuesToText) {
    std::string out;
    EXPECT_EQ(parameterValueToText(valueOf(quorix::QEDI_PARAM_INT, -1), out), quorix::QEDI_RET_OK);
    EXPECT_EQ(out, "-1");
    EXPECT_EQ(parameterValueToText(valueOf(quorix::QEDI_PARAM_INT, kMin), out), quorix::QEDI_RET_OK);
    EXPECT_EQ(out, "-9223372036854775808");
    // Any nonzero boolean reads as "true", here 5; the number itself is not printed.
    EXPECT_EQ(parameterValueToText(valueOf(quorix::QEDI_PARAM_BOOL, 5), out), quorix::QEDI_RET_OK);
    EXPECT_EQ(out, "true");
    EXPECT_EQ(parameterValueToText(valueOf(quorix::QEDI_PARAM_BOOL, 0), out), quorix::QEDI_RET_OK);
    EXPECT_EQ(out, "false");

    quorix::QEDIParameterValue_t unterminated = valueOf(quorix::QEDI_PARAM_STRING);
    // No byte of the array is a terminator, so the conversion has to stop at the array's end and
    // returns all 1024 characters.
    std::memset(unterminated.stringValue, 'z', sizeof unterminated.stringValue);
    EXPECT_EQ(parameterValueToText(unterminated, out), quorix::QEDI_RET_OK);
    EXPECT_EQ(out, std::string(1024, 'z'));
}

TEST(ParameterText, IntegerRangesIncludingUnboundedAndUnsignedOnes) {
    struct Case {
        int64_t minValue;
        int64_t maxValue;
        const char* text;
        bool valid;
    };
    // A minimum of INT64_MIN or a maximum of INT64_MAX switches the range off, also on the other
    // side: 5 .. INT64_MAX accepts 0. When the minimum exceeds the maximum, all three numbers
    // compare as unsigned. For 16 .. -16 the upper bound is 0xfffffffffffffff0, so -17
    // (0xffffffffffffffef) passes, while -1 lies above it and 5 below 16. For 10 .. 2 no value can
    // pass.
    const Case cases[] = {
        {0, 255, "255", true},
        {0, 255, "256", false},
        {0, 255, "-1", false},
        {-5, 5, "-1", true},
        {-5, 5, "-6", false},
        {0, -1, "-1", true},  // minimum 0, maximum -1: no range
        {0, -1, "0x8000000000000000", true},
        {0, -1, "0xffffffffffffffff", true},
        {0, -2, "-1", false},  // unsigned: 0 .. 0xfffffffffffffffe
        {0, -2, "0xfffffffffffffffe", true},
        {0, -2, "0x8000000000000000", true},
        {kMin, kMax, "-9223372036854775808", true},
        {5, kMax, "0", true},    // maximum INT64_MAX: no range
        {kMin, 5, "100", true},  // minimum INT64_MIN: no range
        {0, 0, "0", true},
        {0, 0, "1", false},
        {10, 2, "0xffffffffffffffff", false},  // minimum above maximum: unsigned
        {16, -16, "-17", true},                // 0x10 .. 0xfffffffffffffff0
        {16, -16, "16", true},
        {16, -16, "-1", false},
        {16, -16, "5", false},
    };
    for (const Case& c : cases) {
        const quorix::QEDIParameterInfo_t parameter =
            describe(quorix::QEDI_PARAM_INT, c.minValue, c.maxValue);
        quorix::QEDIFactoryErrorMessage_t error;
        EXPECT_EQ(checkParameterText(parameter, c.text, error), c.valid)
            << c.minValue << ".." << c.maxValue << " " << c.text;
        if (c.valid) {
            EXPECT_EQ(error.errorFlag, 0u) << "a passing check leaves the record untouched";
        } else {
            expectError(error, 8, "value is out of range");
        }
        // The same case again through the value check. Every text in the table converts, including
        // those out of range, because the conversion knows no bounds; a failure here must stop the
        // test, or the check below would judge a leftover 0.
        quorix::QEDIParameterValue_t value = valueOf(quorix::QEDI_PARAM_INT);
        ASSERT_EQ(setParameterValueFromText(value, c.text), quorix::QEDI_RET_OK);
        quorix::QEDIFactoryErrorMessage_t valueError;
        EXPECT_EQ(checkParameterValue(parameter, value, valueError), c.valid)
            << c.minValue << ".." << c.maxValue << " " << c.text;
    }
}

TEST(ParameterText, CheckTextReportsInvalidValuesAndUnknownTypes) {
    struct Case {
        uint32_t dataType;
        std::string text;
        uint32_t code;  // 0: valid
        const char* message;
    };
    // Unreadable text reports code 9 and never gets as far as the range check with its code 8. The
    // types 0 and 7 are refused with 11 whatever the text is.
    const Case cases[] = {
        {quorix::QEDI_PARAM_BOOL, "TRUE", 0, ""},
        {quorix::QEDI_PARAM_BOOL, "2", 9, "invalid boolean value"},
        {quorix::QEDI_PARAM_BOOL, "", 9, "invalid boolean value"},
        {quorix::QEDI_PARAM_INT, "0x", 9, "invalid integer value"},
        {quorix::QEDI_PARAM_INT, "12 ", 9, "invalid integer value"},
        {quorix::QEDI_PARAM_INT, "", 9, "invalid integer value"},
        {quorix::QEDI_PARAM_INT, " 7", 9, "invalid integer value"},
        {quorix::QEDI_PARAM_STRING, std::string(1023, 's'), 0, ""},
        {quorix::QEDI_PARAM_STRING, std::string(1024, 's'), 9, "string value length exceeds maximum"},
        {0, "x", 11, "unknown parameter type"},
        {7, "x", 11, "unknown parameter type"},
    };
    // The range 0 to 100 is passed for every type but concerns only integers. The failure message
    // shows ten characters at most, to keep the long texts out of it.
    for (const Case& c : cases) {
        quorix::QEDIFactoryErrorMessage_t error;
        EXPECT_EQ(checkParameterText(describe(c.dataType, 0, 100), c.text, error), c.code == 0)
            << c.dataType << " " << c.text.substr(0, 10);
        if (c.code != 0) expectError(error, c.code, c.message);
    }
}

TEST(ParameterText, CheckValueReportsTypeMismatchAndAcceptsAnyBooleanOrText) {
    quorix::QEDIFactoryErrorMessage_t error;
    // With the array preset to 'x', a message copied without clearing the rest would leave an 'x'
    // in the last byte.
    std::memset(error.message, 'x', sizeof error.message);
    // The two types are compared before the value is looked at: 0 would be a fine boolean, but it
    // is marked as an integer.
    EXPECT_FALSE(
        checkParameterValue(describe(quorix::QEDI_PARAM_BOOL), valueOf(quorix::QEDI_PARAM_INT), error));
    expectError(error, 7, "type mispatch");
    EXPECT_EQ(error.message[sizeof error.message - 1], '\0') << "the message is zero-filled";

    quorix::QEDIFactoryErrorMessage_t untouched;
    // The value check takes 5 as a boolean although the text "2" is refused, and it does not apply
    // the range 0 to 0.
    EXPECT_TRUE(checkParameterValue(describe(quorix::QEDI_PARAM_BOOL), valueOf(quorix::QEDI_PARAM_BOOL, 5),
                                    untouched));
    quorix::QEDIParameterValue_t text = valueOf(quorix::QEDI_PARAM_STRING);
    // A full array without a terminator passes here, whereas a text of 1024 characters is refused
    // by the text check.
    std::memset(text.stringValue, 'q', sizeof text.stringValue);
    EXPECT_TRUE(checkParameterValue(describe(quorix::QEDI_PARAM_STRING), text, untouched));
    EXPECT_EQ(untouched.errorFlag, 0u);

    // Both sides carry type 9, so they match and the check gets as far as reporting the unknown
    // type.
    EXPECT_FALSE(checkParameterValue(describe(9), valueOf(9), error));
    expectError(error, 11, "unknown parameter type");
}

// Both 256 and -1 lie outside 0 to 255 and pass only because the checks are off. "0x" holds no
// number to convert, so it still fails with code 9. The child hands its verdict back as the exit
// status: 0 if both observations hold, otherwise 1.
TEST(ParameterTextDeathTest, DisabledRangeChecksAcceptEveryIntegerButNotBadText) {
    // Disabling is process-wide and permanent, so it runs in a child process.
    EXPECT_EXIT(
        {
            disableParameterRangeChecks();
            const quorix::QEDIParameterInfo_t parameter = describe(quorix::QEDI_PARAM_INT, 0, 255);
            quorix::QEDIFactoryErrorMessage_t error;
            const bool outOfRangeAccepted =
                checkParameterText(parameter, "256", error) &&
                checkParameterValue(parameter, valueOf(quorix::QEDI_PARAM_INT, -1), error);
            const bool badTextRefused = !checkParameterText(parameter, "0x", error) && error.errorCode == 9;
            std::exit(outOfRangeAccepted && badTextRefused ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
