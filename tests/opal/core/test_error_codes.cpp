/*
 * Checks the table of error codes and the two functions that turn a code into text. The table is
 * counted by expanding its definition file in place, while the lookups are compared with fixed
 * samples from across the range, negative codes included. Codes outside the table are covered
 * apart, because there the two functions give different answers.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "opal/core/opal_error_code.h"

using namespace opal::r0main;

TEST(OpalErrorCodes, TableHasExactly103DistinctNames) {
    std::set<std::string> names;
    std::set<int32_t> values;
// Each entry of the included list expands to these two inserts. A set drops duplicates, so a
// repeated name or value shows up below as a count under 103.
#define OPAL_ERROR_CODE(name, value) \
    names.insert(#name);             \
    values.insert(value);
#include "opal/core/opal_error_codes.def"
#undef OPAL_ERROR_CODE
    EXPECT_EQ(names.size(), 103u);
    EXPECT_EQ(values.size(), 103u);
}

TEST(OpalErrorCodes, NamesAndValues) {
    struct Case {
        int32_t value;
        const char* name;
    };
    const Case cases[] = {
        {0, "E_ok"},
        {1, "E_no_response_yet"},
        {0xE100, "E_unknown_instance_id"},
        {0xE109, "E_syncEc_mode_not_supported"},
        {0xE10F, "E_instance_already_registered"},
        {0xE11A, "E_missing_mandatory_argument"},
        {0xE120, "E_unsupported_attribute_combination"},
        {0xE127, "E_unknown_function_name"},
        {0xE12C, "E_argument_type_mismatch"},
        {0xE13B, "E_not_implemented"},
        {0xE145, "E_current_thread_does_not_have_a_message_queue"},
        {0xE150, "E_event_source_already_registered"},
        {0xE158, "E_unknown_event_buffer_id"},
        {0xE159, "E_syntax_error"},
        {0xE160, "E_help_message"},
        {0xEF00, "E_internal_error"},
        {0xEF13, "E_invalid_numeric_value"},
        {0x10000000, "E_internal"},
        {0x1FFFFFFF, "E_internal_max"},
        {-176, "E_wordjson_encoding_error"},
        {-177, "E_malformatted_request"},
        {-178, "E_malformatted_response"},
    };
    for (const Case& c : cases) {
        const OpalErrorCode code = static_cast<OpalErrorCode>(c.value);
        EXPECT_STREQ(getErrorCodeName(code), c.name) << c.value;
        EXPECT_EQ(errorCodeToString(code), c.name) << c.value;
    }
}

TEST(OpalErrorCodes, UnknownCodes) {
    struct Case {
        int32_t value;
        const char* text;
    };
    // errorCodeToString adds the number in hex with at least four digits, and a negative code is
    // written as a sign and its magnitude: -179 becomes -0x00b3. getErrorCodeName gives one fixed
    // text for all of these.
    const Case cases[] = {
        {0xE15A, "(unknown error code 0xe15a)"},         {0xE15F, "(unknown error code 0xe15f)"},
        {0xEF01, "(unknown error code 0xef01)"},         {2, "(unknown error code 0x0002)"},
        {0x12345678, "(unknown error code 0x12345678)"}, {-5, "(unknown error code -0x0005)"},
        {-179, "(unknown error code -0x00b3)"},
    };
    for (const Case& c : cases) {
        const OpalErrorCode code = static_cast<OpalErrorCode>(c.value);
        EXPECT_STREQ(getErrorCodeName(code), "(unknown error code)");
        EXPECT_EQ(errorCodeToString(code), c.text);
    }
}
