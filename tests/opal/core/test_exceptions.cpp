/*
 * Pins down what the exception classes report: class name, code, message, data and the text of
 * what(). One table compares objects built through the various constructors, and the later tests
 * change objects after construction. The order of calls matters there, since what() builds its
 * text once and later setters do not alter it. The last test covers how a member name is quoted in
 * the data.
 */
#include <gtest/gtest.h>

#include <string>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"

using namespace opal::r0main;

namespace {
constexpr OpalPreEncodedKey kKeyEsId("esId");
}

TEST(OpalExceptions, ClassCodeMessageDataAndWhat) {
    const OpalErrorException plain(E_timeout);
    const OpalErrorExceptionString text(E_io_error, "disk gone", "{x:1}");
    const OpalErrorTypeMismatch mismatch("Expected object.");
    // The second argument is a member name and not data: it comes back as {name:"fields"}.
    const OpalErrorTypeMismatch named("Bad.", "fields");
    const OpalInternalError internal("boom");
    const OpalErrorWordJsonEncodingError encoding("Out of data.");
    const OpalErrorUnknownMember unknown(kKeyEsId);
    const OpalErrorJsonParseError parse("bad json");
    const OpalErrorExceptionCString cstring(E_malformatted_request, kMalformattedRequestMessage);
    // The list and the last two strings appear in neither the data nor what().
    const OpalErrorExceptionRequest request(E_unknown_resource_id, "no such", "{id:3}", {1, 2}, "a", "b");
    struct Case {
        // A reference keeps the object's own class; a copy into the base type would cut off the
        // derived part and report the base class name. The objects above must therefore outlive
        // the table.
        const OpalErrorException& e;
        const char* className;
        OpalErrorCode code;
        const char* message;
        const char* data;
        const char* what;
    };
    // An empty message or empty data is left out of what() along with its label, so the plain
    // exception shows only its code.
    const Case cases[] = {
        {plain, "OpalErrorException", E_timeout, "", "", "OpalErrorException(errorCode=E_timeout)"},
        {text, "OpalErrorExceptionString", E_io_error, "disk gone", "{x:1}",
         "OpalErrorExceptionString(errorCode=E_io_error, message=disk gone, data={x:1})"},
        {mismatch, "OpalErrorTypeMismatch", E_type_mismatch, "Expected object.", "",
         "OpalErrorTypeMismatch(errorCode=E_type_mismatch, message=Expected object.)"},
        {named, "OpalErrorTypeMismatch", E_type_mismatch, "Bad.", "{name:\"fields\"}",
         "OpalErrorTypeMismatch(errorCode=E_type_mismatch, message=Bad., data={name:\"fields\"})"},
        {internal, "OpalInternalError", E_internal_error, "boom", "",
         "OpalInternalError(errorCode=E_internal_error, message=boom)"},
        {encoding, "OpalErrorWordJsonEncodingError", E_wordjson_encoding_error, "Out of data.", "",
         "OpalErrorWordJsonEncodingError(errorCode=E_wordjson_encoding_error, message=Out of data.)"},
        {unknown, "OpalErrorUnknownMember", E_unknown_member, "Unknown object member.", "{name:\"esId\"}",
         "OpalErrorUnknownMember(errorCode=E_unknown_member, message=Unknown object member., "
         "data={name:\"esId\"})"},
        {parse, "OpalErrorJsonParseError", E_json_parse_error, "bad json", "",
         "OpalErrorJsonParseError(errorCode=E_json_parse_error, message=bad json)"},
        {cstring, "OpalErrorExceptionCString", E_malformatted_request,
         "Received malformatted request. Expecting optional id (NumberU64), mandatory method (String), "
         "optional params (Object).",
         "",
         "OpalErrorExceptionCString(errorCode=E_malformatted_request, message=Received malformatted request. "
         "Expecting "
         "optional id (NumberU64), mandatory method (String), optional params (Object).)"},
        {request, "OpalErrorExceptionRequest", E_unknown_resource_id, "no such", "{id:3}",
         "OpalErrorExceptionRequest(errorCode=E_unknown_resource_id, message=no such, data={id:3})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_STREQ(c.e.getClassName(), c.className);
        EXPECT_EQ(c.e.getErrorCode(), c.code);
        EXPECT_EQ(c.e.getMessage(), c.message);
        EXPECT_EQ(c.e.getData(), c.data);
        EXPECT_EQ(c.e.getCall(), "");
        EXPECT_STREQ(c.e.what(), c.what);
    }
}

TEST(OpalExceptions, FullMessage) {
    // Unlike what(), fullMessage() names no class. With neither message nor data it is the code's
    // text alone, and a code outside the table still gives its number.
    EXPECT_EQ(OpalErrorException(E_timeout).fullMessage(), "E_timeout");
    EXPECT_EQ(OpalErrorExceptionString(E_io_error, "disk gone", "{x:1}").fullMessage(),
              "E_io_error: disk gone (data={x:1})");
    EXPECT_EQ(OpalErrorExceptionString(static_cast<OpalErrorCode>(0xE15A), "", "").fullMessage(),
              "(unknown error code 0xe15a)");
}

TEST(OpalExceptions, WhatIsCachedAndCopiesBuildTheirOwn) {
    OpalErrorTypeMismatch original("Expected object.");
    // Copied before any call of what(), so there is no finished text yet to take over.
    OpalErrorTypeMismatch copiedBeforeWhat(original);
    const std::string first = original.what();
    original.setErrorCode(E_argument_type_mismatch);
    // The text was built before the code changed, so it still names E_type_mismatch.
    EXPECT_EQ(std::string(original.what()), first);

    // Here the code is set before the first what(), so the text built afterwards carries the new
    // one.
    copiedBeforeWhat.setErrorCode(E_argument_type_mismatch);
    EXPECT_STREQ(copiedBeforeWhat.what(),
                 "OpalErrorTypeMismatch(errorCode=E_argument_type_mismatch, message=Expected object.)");

    OpalErrorTypeMismatch copiedAfterWhat(original);
    // This compares addresses, not characters: the copy must have its own buffer, as a shared one
    // would dangle once the original is destroyed. Its text also shows the changed code, which the
    // original's cached text does not.
    EXPECT_NE(copiedAfterWhat.what(), original.what());
    EXPECT_STREQ(copiedAfterWhat.what(),
                 "OpalErrorTypeMismatch(errorCode=E_argument_type_mismatch, message=Expected object.)");
}

// A plain exception keeps its empty message and the CString class its fixed text, so setMessage()
// does nothing on either. OpalErrorTypeMismatch does take the new message.
TEST(OpalExceptions, SetMessageIgnoredByPlainAndStaticTextClasses) {
    OpalErrorException plain(E_timeout);
    plain.setMessage("changed");
    EXPECT_EQ(plain.getMessage(), "");
    OpalErrorExceptionCString cstring(E_malformatted_request, kMalformattedRequestMessage);
    cstring.setMessage("changed");
    EXPECT_EQ(cstring.getMessage(), kMalformattedRequestMessage);
    OpalErrorTypeMismatch mismatch("before");
    mismatch.setMessage("Missing mandatory argument.");
    EXPECT_EQ(mismatch.getMessage(), "Missing mandatory argument.");
}

TEST(OpalExceptions, MemberContextIsAJsonStringLiteral) {
    struct Case {
        std::string name;
        const char* data;
    };
    const Case cases[] = {
        {"plain", "{name:\"plain\"}"},
        {"q\"b\\", "{name:\"q\\\"b\\\\\"}"},
        {"\b\t\n\f\r", "{name:\"\\b\\t\\n\\f\\r\"}"},
        {std::string("\x01\x1f", 2), "{name:\"\\u0001\\u001f\"}"},
        {"~}", "{name:\"~}\"}"},
        {"\x7f\xc3", "{name:\"\\u007f\\ufffd\"}"},
        {"z\xC3\xA9", "{name:\"z\xC3\xA9\"}"},
    };
    for (const Case& c : cases) {
        OpalErrorTypeMismatch e("m");
        e.setMemberNameContext(c.name);
        EXPECT_EQ(e.getData(), c.data);
    }
    OpalErrorTypeMismatch e("m");
    // The key holds its name in encoded form, so this also checks that all 23 characters come back
    // from it.
    e.setMemberKeyContext(OpalPreEncodedKey("aVeryLongMemberName_23c"));
    EXPECT_EQ(e.getData(), "{name:\"aVeryLongMemberName_23c\"}");
}
