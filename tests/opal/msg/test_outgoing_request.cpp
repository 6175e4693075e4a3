// Outgoing request records, the failed-request exception and its call text.

#include <gtest/gtest.h>

#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/json/opal_json_parser.h"
#include "opal/msg/opal_outgoing_request.h"

using namespace opal::r0main;

namespace {

using Words = std::vector<uint64_t>;

constexpr OpalPreEncodedKey kMethodM("m");
constexpr OpalPreEncodedKey kAddr("addr");

// Copies the words out of the writer, so a result taken before the buffer is rewritten can still
// be compared with a later one.
Words wordsOf(const OpalWordJsonWriter& writer) {
    return Words(writer.data(), writer.data() + writer.size());
}

// Both headers already hold correct sizes before finishMessage has run. The low digits of the
// first count the whole message, 8 words. Those of the params header count its own 4: the header,
// the member count 1, the key instId and its value 7. A short string fits in one word with its
// length in the lowest byte, so "m" ends in 6D01.
TEST(OutgoingRequest, BeginLeavesAProvisionallyClosedNotification) {
    OpalOutgoingRequest request;
    request.beginRequest(kMethodM, 7);
    EXPECT_EQ(wordsOf(request.messageBuffer), (Words{0xE120000000000008, 0, 7, 0x2000000000006D01,
                                                     0xB000000000000004, 1, 0x20644974736E6906, 7}));
    OpalOutgoingRequest byName;
    byName.beginRequest(std::string("m"), 7);
    EXPECT_EQ(wordsOf(byName.messageBuffer), wordsOf(request.messageBuffer));
}

TEST(OutgoingRequest, ClosingTwiceGivesTheSameWords) {
    OpalOutgoingRequest request;
    request.beginRequest(kMethodM, 7);
    // The added member takes two words, one for the key and one for the value. The message
    // therefore grows from 8 to 10 words (0xA), the params Object from 4 to 6, and its member
    // count from 1 to 2.
    request.getParams().addU64(kAddr, 0x20);
    // The flag is read when the message is closed: the header changes from 0xE12... to 0xE02...,
    // although beginRequest had already written the notification form.
    request.requestWriter.notification = false;
    request.finishMessage();
    const Words once = wordsOf(request.messageBuffer);
    EXPECT_EQ(once[0], 0xE02000000000000A);
    EXPECT_EQ(once[4], 0xB000000000000006);
    EXPECT_EQ(once[5], 2u);
    // Closing must set the sizes afresh and not add to them, or the second call would change the
    // headers.
    request.finishMessage();
    EXPECT_EQ(wordsOf(request.messageBuffer), once);
}

TEST(OutgoingRequest, FreshRecordAndAbandonedFlag) {
    OpalOutgoingRequest request;
    EXPECT_EQ(request.errorCode, E_no_response_yet);
    EXPECT_TRUE(request.expectsResponse);
    EXPECT_FALSE(request.noWait);
    EXPECT_EQ(request.requestId, ~uint64_t{0});
    EXPECT_EQ(request.messageBuffer.size(), 0u);
    EXPECT_FALSE(request.isAbandoned());
    request.abandon();
    EXPECT_TRUE(request.isAbandoned());
    // The header's length, 5, matches the five words allocated. The test hands the array over
    // through response and does not delete it itself.
    request.response.store(new uint64_t[5]{0xE220000000000005, 0, 0, 0, 0xCD00000000000000});
}

TEST(OutgoingRequest, ExceptionCarriesDataAndDescribesTheCall) {
    OpalOutgoingRequest request;
    request.beginRequest(std::string("resource_read"), 3);
    request.getParams().addU64(kAddr, 255);
    request.requestWriter.notification = false;
    request.finishMessage();
    OpalWordJsonWriter data;
    OpalJsonParser().parseInto("{n:16}", data);
    request.errorCode = E_unknown_resource_id;
    request.errorMessage = "no such";
    // The reader points into the words held by data, so data has to stay alive and unchanged until
    // the exception has been made.
    request.errorData = OpalWordJsonReader(data.data(), data.data() + data.size());
    const OpalErrorExceptionRequest error = makeRequestException(request, "cpu0", "bus");
    EXPECT_EQ(error.getErrorCode(), E_unknown_resource_id);
    EXPECT_EQ(error.getMessage(), "no such");
    EXPECT_EQ(error.getData(), "{n:16 /*0x10u*/}");
    EXPECT_EQ(error.getRequestWords(), wordsOf(request.messageBuffer));
    // The text puts instId first among the arguments because beginRequest wrote it before addr was
    // added. The value 255 gets its hexadecimal form as a comment, while the small value 3 does
    // not.
    EXPECT_EQ(error.getCall(), "cpu0->bus.resource_read(instId:3, addr:255 /*0xffu*/)");
    EXPECT_STREQ(
        error.what(),
        "OpalErrorExceptionRequest(errorCode=E_unknown_resource_id, message=no such, data={n:16 /*0x10u*/}, "
        "call=cpu0->bus.resource_read(instId:3, addr:255 /*0xffu*/))");
    EXPECT_EQ(error.fullMessage(),
              "E_unknown_resource_id: no such (data={n:16 /*0x10u*/}) "
              "(call=cpu0->bus.resource_read(instId:3, addr:255 "
              "/*0xffu*/))");

    // A reader without words stands for an error without data and gives an empty text.
    request.errorData = OpalWordJsonReader();
    EXPECT_EQ(makeRequestException(request, "a", "b").getData(), "");
}

TEST(OutgoingRequest, CallTextOfNotificationsEmptyAndMalformedWords) {
    OpalOutgoingRequest note;
    note.beginRequest(kMethodM, 2);
    // The notification flag was left as beginRequest set it, which is what puts "Notification:" in
    // front of the call.
    EXPECT_EQ(describeRequestCall(wordsOf(note.messageBuffer), "a", "b"), "Notification:a->b.m(instId:2)");
    EXPECT_EQ(OpalErrorExceptionRequest(E_timeout, "", "", {}, "a", "b").getCall(), "(no message)");
    const OpalErrorExceptionRequest notARequest(E_timeout, "", "",
                                                {0xE220000000000005, 1, 0, 0, 0xCD00000000000000}, "a", "b");
    // These words are a response, so no call text can be made from them. what() falls back to the
    // bare class name, whereas getCall() reports the same problem by throwing.
    EXPECT_STREQ(notARequest.what(), "OpalErrorExceptionRequest");
    try {
        notARequest.getCall();
        ADD_FAILURE();
    } catch (const OpalErrorExceptionCString& error) {
        EXPECT_EQ(error.getErrorCode(), E_malformatted_request);
        EXPECT_EQ(error.getMessage(), kMalformattedRequestMessage);
    }
    // A header claiming more words than held is malformed, not read past.
    EXPECT_THROW(describeRequestCall({0xE120000000000040, 0, 2, 0x2000000000006D01}, "a", "b"),
                 OpalErrorExceptionCString);
    // A first word that does not begin a message at all ends in an encoding error, unlike the
    // request above, whose header claims 0x40 words while four are held.
    EXPECT_THROW(describeRequestCall({0xC500000000000000}, "a", "b"), OpalErrorWordJsonEncodingError);
}

}  // namespace
