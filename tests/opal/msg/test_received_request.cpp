// Received requests: argument readers with their re-coded errors, and the
// words of the responses.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/json/opal_json_parser.h"
#include "opal/msg/opal_interface.h"
#include "opal/msg/opal_received_request.h"
#include "tests/opal/msg/message_words.h"

using namespace opal::r0main;

namespace {

using opal_msg_test::messageFrom;
using opal_msg_test::Words;

constexpr OpalPreEncodedKey kCount("count");
constexpr OpalPreEncodedKey kName("name");
constexpr OpalPreEncodedKey kFlag("flag");
constexpr OpalPreEncodedKey kOpts("opts");
constexpr OpalPreEncodedKey kList("list");
constexpr OpalPreEncodedKey kAbsent("absent");

// A request with id 0x0000000500000007 to instance 3.
const Words& sampleRequest() {
    // The words are static because the requests are opened on a bare pointer to them, and several
    // tests share them. Being const, they are the same for each test whatever ran before.
    static const Words words = messageFrom(
        "{jsonrpc:'2.0',id:0x500000007,method:'f',params:{instId:3,count:9,name:'n',flag:true,opts:{a:1},"
        "list:[1,2]}}");
    return words;
}

// The length comes from the low 48 bits of the header, so 0xE220000000000005 gives 5 words once
// the type bits are masked off. The pointer must lead to a message whose header is up to date,
// since the header alone decides how much is copied.
Words responseWords(const uint64_t* words) {
    return Words(words, words + (words[0] & wordjson::kLow48));
}

class Sink : public OpalInterface {
public:
    // Copies the message during the call, so the test can look at it later without relying on the
    // sender's buffer.
    void opalHandleMessage(const uint64_t* message) override { received.push_back(responseWords(message)); }
    std::vector<Words> received;
};

TEST(ReceivedRequest, OpensTheRequest) {
    OpalReceivedRequest request(sampleRequest().data());
    EXPECT_EQ(request.getMethodName(), "f");
    EXPECT_FALSE(request.isNotification());
    EXPECT_EQ(request.getRequestId(), 0x0000000500000007u);
}

TEST(ReceivedRequest, MalformedRequestsAreReplacedByOneError) {
    const Words response{0xE220000000000005, 1, 0, 0, 0xCD00000000000000};
    const Words request = messageFrom("{jsonrpc:'2.0',id:1,method:'f'}");
    // Word 4 is the params header, after the message header, the id, the instance and the one-word
    // method name. The text gives no params, yet the message holds an empty Object there. The new
    // header describes an Array of the same two words, so the sizes still agree and the type alone
    // is wrong.
    Words noObject = request;  // params replaced by an Array
    noObject[4] = 0xA000000000000002;
    // The elements of a braced list must share one type, hence the cast of the non-const vector's
    // address to a pointer to const.
    for (const Words* words : {&response, static_cast<const Words*>(&noObject)}) {
        try {
            OpalReceivedRequest request(words->data());
            ADD_FAILURE();
        } catch (const OpalErrorExceptionCString& error) {
            EXPECT_EQ(error.getErrorCode(), E_malformatted_request);
            EXPECT_STREQ(error.getMessage().c_str(), kMalformattedRequestMessage);
        }
    }
}

// Asking a notification for its id is an internal error, but a response can still be built. It
// then carries 0 both in the id word and in the word after it.
TEST(ReceivedRequest, NotificationHasNoId) {
    const Words note = messageFrom("{jsonrpc:'2.0',method:'f'}");
    OpalReceivedRequest request(note.data());
    try {
        request.getRequestId();
        ADD_FAILURE();
    } catch (const OpalInternalError& error) {
        EXPECT_EQ(error.getMessage(), "Tried to read request id from a notification");
    }
    const uint64_t* ok = request.setOkResponse();
    EXPECT_EQ(responseWords(ok), (Words{0xE220000000000005, 0, 0, 0, wordjson::kNull}));
}

TEST(ReceivedRequest, ArgumentsPresentAndAbsent) {
    OpalReceivedRequest request(sampleRequest().data());
    // The variables start with values that differ from the arguments, so a reader that returned
    // true without storing anything would be noticed.
    uint64_t count = 42;
    std::string name = "default";
    bool flag = false;
    std::map<std::string, OpalValue> opts;
    std::vector<uint64_t> list;
    EXPECT_TRUE(request.getArgU64(kCount, count));
    EXPECT_TRUE(request.getArgString(kName, name));
    EXPECT_TRUE(request.getArgBool(kFlag, flag));
    EXPECT_TRUE(request.getArgMap(kOpts, opts));
    request.getMandatoryArgU64Array(kList, list);
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(name, "n");
    EXPECT_TRUE(flag);
    EXPECT_EQ(opts.at("a").getAsU64(), 1u);
    EXPECT_EQ(list, (std::vector<uint64_t>{1, 2}));
    uint64_t untouched = 42;
    std::string keep = "keep";
    // An absent optional argument is no error: the reader returns false and leaves the caller's
    // variable alone, so a default can be set before the call.
    EXPECT_FALSE(request.getArgU64(kAbsent, untouched));
    EXPECT_FALSE(request.getArgString(kAbsent, keep));
    EXPECT_EQ(untouched, 42u);
    EXPECT_EQ(keep, "keep");
    std::string mandatory;
    request.getMandatoryArg(kName, mandatory);
    EXPECT_EQ(mandatory, "n");
    // Despite its name this receives the count argument, 9, through a reader function supplied by
    // the caller.
    uint64_t flagAsNumber = 0;
    request.getMandatoryArgWith(kCount, flagAsNumber,
                                [](OpalWordJsonReader& reader, uint64_t& out) { reader.readU64(out); });
    EXPECT_EQ(flagAsNumber, 9u);
}

// Each reader of a missing mandatory argument, and of a String where a
// number or a Boolean is expected.
TEST(ReceivedRequest, ArgumentErrorsAreRecoded) {
    OpalReceivedRequest request(sampleRequest().data());
    uint64_t number = 0;
    std::string text;
    std::vector<uint64_t> words;
    bool flag = false;
    std::map<std::string, OpalValue> map;
    auto readU64Value = [](OpalWordJsonReader& reader, uint64_t& out) { reader.readU64(out); };
    // Only the mandatory readers are listed, since the others answer an absent argument with
    // false. The exception class stays that of an unknown member, while code and message are those
    // of a missing argument and the data names it.
    const std::vector<std::function<void()>> missing = {
        [&] { request.getMandatoryArgU64(kAbsent, number); },
        [&] { request.getMandatoryArg(kAbsent, text); },
        [&] { request.getMandatoryArgU64Array(kAbsent, words); },
        [&] { request.getMandatoryArgWith(kAbsent, number, readU64Value); },
    };
    for (const auto& read : missing) {
        try {
            read();
            ADD_FAILURE();
        } catch (const OpalErrorUnknownMember& error) {
            EXPECT_EQ(error.getErrorCode(), E_missing_mandatory_argument);
            EXPECT_EQ(error.getMessage(), "Missing mandatory argument.");
            EXPECT_EQ(error.getData(), "{name:\"absent\"}");
        }
    }
    // The optional readers are listed here too: an argument that is present with the wrong type is
    // an error even where its absence would not be. The value of name is a String and that of
    // count a Number, so each call meets a type it cannot accept.
    const std::vector<std::function<void()>> mismatched = {
        [&] { request.getArgU64(kName, number); },
        [&] { request.getArgBool(kName, flag); },
        [&] { request.getArgMap(kName, map); },
        [&] { request.getArgString(kCount, text); },
        [&] { request.getMandatoryArgU64(kName, number); },
        [&] { request.getMandatoryArg(kCount, text); },
        [&] { request.getMandatoryArgU64Array(kName, words); },
        [&] { request.getMandatoryArgWith(kName, number, readU64Value); },
    };
    for (const auto& read : mismatched) {
        try {
            read();
            ADD_FAILURE();
        } catch (const OpalErrorTypeMismatch& error) {
            EXPECT_EQ(error.getErrorCode(), E_argument_type_mismatch);
            // The loop does not know which argument a call used, so either name is accepted. The
            // text is printed on failure to show what was found.
            EXPECT_TRUE(error.getData() == "{name:\"name\"}" || error.getData() == "{name:\"count\"}")
                << error.getData();
        }
    }
}

// The request id 0x500000007 comes back in the second word. The third word is 5, the upper 32 bits
// of that id, and not the instId 3 the request was sent to. Then come the code 0 and null as the
// result.
TEST(ReceivedRequest, OkResponse) {
    OpalReceivedRequest request(sampleRequest().data());
    EXPECT_EQ(responseWords(request.setOkResponse()),
              (Words{0xE220000000000005, 0x0000000500000007, 5, 0, wordjson::kNull}));
}

TEST(ReceivedRequest, ErrorResponses) {
    OpalReceivedRequest request(sampleRequest().data());
    // Starts a successful response and writes a result, which setErrorResponse must discard. If
    // the old words stayed, the response would be longer than the five words checked below.
    request.beginResponse().writeU64(1);
    EXPECT_EQ(responseWords(request.setErrorResponse(E_unknown_member, "x", "")),
              (Words{0xE220000000000005, 0x0000000500000007, 5, 0xEF11, 0x2000000000007801}));
    EXPECT_EQ(request.getResponse().size(), 5u);
    const Words withData =
        responseWords(request.setErrorResponse(E_wordjson_encoding_error, "x", "{name:'a'}"));
    // The error code is a signed number extended to 64 bits: 0xFFFFFFFFFFFFFF50 is -0xB0, or -176.
    EXPECT_EQ(withData[3], 0xFFFFFFFFFFFFFF50);
    // The data follows the header, the id, the word after it, the code and the one-word message,
    // so it starts at index 5. It is stored as parsed words, not as text.
    EXPECT_EQ(Words(withData.begin() + 5, withData.end()), messageFrom("{name:'a'}"));
    // As the data text is parsed while the response is built, incomplete JSON makes the call
    // itself throw.
    EXPECT_THROW(request.setErrorResponse(E_unknown_member, "x", "{name:"), OpalErrorJsonParseError);
}

TEST(ReceivedRequest, OpenResponseIsClosedWhenFinished) {
    OpalReceivedRequest request(sampleRequest().data());
    OpalWordJsonWriter& result = request.beginResponse();
    // Before a result is written the header counts just the four words present. It is
    // finishResponse that brings the length to 5 once the string has been added.
    EXPECT_EQ(Words(result.data(), result.data() + result.size()),
              (Words{0xE220000000000004, 0x0000000500000007, 5, 0}));
    result.writeString("ok");
    Sink sink;
    request.finishResponse(sink);
    ASSERT_EQ(sink.received.size(), 1u);
    EXPECT_EQ(sink.received[0], (Words{0xE220000000000005, 0x0000000500000007, 5, 0, 0x20000000006B6F02}));
}

}  // namespace
