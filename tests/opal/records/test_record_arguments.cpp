// Event lists: the writer, and the two list arguments of received requests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "opal/json/opal_json_parser.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/records/opal_record_arguments.h"
#include "record_test_support.h"

namespace opal {
namespace r0main {
namespace {

using namespace testing_support;

// Tests event lists and event-stream lists as arguments of a request, along with the writer of
// event lists. RequestWithArgument encodes a real request and opens the same words as a received
// one, so the getters work on a complete message. Tables pair an argument's text with an Outcome,
// and expectArgumentOutcome compares the exception's class, code and data with it. Errors found
// inside a list element surface as argument errors of the request, while a malformed Array keeps
// its encoding error. The writer tests check exact words and then read the list back.
constexpr OpalPreEncodedKey kEventsKey("events");

// A received request whose params hold instId and, when json is given, the
// member name with that value.
class RequestWithArgument {
public:
    // The steps depend on each other: the member has to be in place before the message is
    // finished, and the huge count is put in after that but before the received request is opened
    // on the words. A null json leaves the argument out, which is how the tables ask for a missing
    // one.
    RequestWithArgument(const char* name, const char* json, bool hugeCount = false) {
        outgoing_.beginRequest(std::string("ec_eventBuffer"), 1);
        if (json) {
            outgoing_.messageBuffer.writeString(name);
            OpalJsonParser().parseInto(json, outgoing_.messageBuffer);
            // Name and value went straight into the buffer, so the params object has to be told
            // that it has one more member.
            outgoing_.getParams().countMember();
        }
        outgoing_.finishMessage();
        if (hugeCount) claimHugeArrayCount(outgoing_.messageBuffer.data(), outgoing_.messageBuffer.size());
        received_ = std::make_unique<OpalReceivedRequest>(outgoing_.messageBuffer.data());
    }
    OpalReceivedRequest& get() { return *received_; }

private:
    // Declared before received_, so it is destroyed after it: received_ is opened on the words in
    // this object's buffer.
    OpalOutgoingRequest outgoing_;
    // Held by pointer because it can only be built once the message is finished, in the
    // constructor's body.
    std::unique_ptr<OpalReceivedRequest> received_;
};

const Outcome kMissingArgument{"OpalErrorUnknownMember", E_missing_mandatory_argument, "{name:\"events\"}"};

// A wrong type is reported under the argument's name however deep it lies: a String as an event's
// time gives "events".
Outcome argumentMismatch(const char* name) {
    return Outcome{"OpalErrorTypeMismatch", E_argument_type_mismatch, std::string("{name:\"") + name + "\"}"};
}

// A member missing from an element is reported by its own name, such as "time", but with the same
// class and code as a missing argument. It also serves for the argument itself when given the
// argument's name.
Outcome missingInElement(const char* name) {
    return Outcome{"OpalErrorUnknownMember", E_missing_mandatory_argument,
                   std::string("{name:\"") + name + "\"}"};
}

// A null class name stands for success. If the read throws where success was expected, the
// assertion ends the check and prints the exception's text; if it returns where an error was
// expected, the comparison with null fails.
void expectArgumentOutcome(const std::function<void()>& read, const Outcome& expected) {
    try {
        read();
        EXPECT_EQ(expected.className, nullptr);
    } catch (const OpalErrorException& e) {
        ASSERT_NE(expected.className, nullptr) << e.what();
        EXPECT_STREQ(e.getClassName(), expected.className) << e.what();
        EXPECT_EQ(e.getErrorCode(), expected.code) << e.what();
        EXPECT_EQ(e.getData(), expected.data) << e.what();
        if (expected.code == E_missing_mandatory_argument) {
            EXPECT_EQ(e.getMessage(), "Missing mandatory argument.");
        }
    }
}

TEST(EventRecordsArgument, Table) {
    const struct {
        const char* label;
        const char* json;  // null: no argument
        Outcome expected;
    } cases[] = {
        {"empty list", "[]", succeeds()},
        {"two events", "[{fields:{PC:1},time:5,esInfoId:0},{esInfoId:1,time:6,fields:{}}]", succeeds()},
        {"missing argument", nullptr, kMissingArgument},
        {"element without time", "[{fields:{},esInfoId:0}]", missingInElement("time")},
        {"element without fields", "[{time:1,esInfoId:0}]", missingInElement("fields")},
        {"fields an Array", "[{fields:[],time:1,esInfoId:0}]", argumentMismatch("events")},
        {"time a String", "[{fields:{},time:'1',esInfoId:0}]", argumentMismatch("events")},
        {"not an Array", "{}", argumentMismatch("events")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RequestWithArgument request("events", c.json);
        // The getter is handed a list that already has three elements. Only the outcome is checked
        // here; the contents are compared in the tests below.
        std::vector<EventData> events(3);
        expectArgumentOutcome([&] { getEventRecords(request.get(), kEventsKey, events); }, c.expected);
    }
}

std::vector<EventData> twoEvents() {
    EventData first;
    first.fields["PC"] = OpalValue::fromU64(0x8000);
    // The space in this name is why the expected text puts it in quotes. It sorts before PC,
    // although PC was set first.
    first.fields["A long field name"] = OpalValue::fromString("text");
    first.time = 5;
    first.esInfoId = 0;
    // Has no fields, but must still be written with fields:{}, because the reader refuses an event
    // without that member.
    EventData second;
    second.time = 6;
    second.esInfoId = 1;
    return {first, second};
}

TEST(EventRecordsWriter, EmptyListIsAnEmptyObject) {
    // Two words, header and a member count of 0: for an empty list the "events" member is left out
    // altogether, not written as an empty Array.
    const std::vector<uint64_t> golden = {wordjson::kObjectHeader + 2, 0};
    EXPECT_EQ(written([](OpalWordJsonWriter& w) { writeEventRecords(w, {}); }), golden);
}

TEST(EventRecordsWriter, WrittenListReadsBackAsTheArgument) {
    const std::vector<EventData> events = twoEvents();
    const std::vector<uint64_t> words = written([&](OpalWordJsonWriter& w) { writeEventRecords(w, events); });
    EXPECT_EQ(words, wordsOf("{events:[{fields:{\"A long field name\":'text',PC:0x8000},time:5,esInfoId:0},"
                             "{fields:{},time:6,esInfoId:1}]}"));

    // The "events" member's value, handed on as a callback's argument.
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    OpalWordJsonObjectReader object = reader.beginObject();
    // Finding the member leaves the reader at its value, which is where readEventDataList starts.
    // Without a match the next read would begin at the wrong place, so the test stops here.
    ASSERT_TRUE(object.findMember(kEventsKey));
    std::vector<EventData> back;
    readEventDataList(reader, back);
    EXPECT_EQ(back, events);
}

// Read on its own, a stream with a wrong flag reports "counterMode"; as part of this argument it
// reports "eventStreamInfos". The row without sInstId has a valid first element, so the check must
// reach the second one.
TEST(EventStreamInfosArgument, Table) {
    const struct {
        const char* label;
        const char* json;
        Outcome expected;
    } cases[] = {
        {"two streams", "[{sInstId:2,evSrcName:'INST'},{sInstId:3,fields:[]}]", succeeds()},
        {"missing argument", nullptr, missingInElement("eventStreamInfos")},
        {"element without sInstId", "[{sInstId:2},{evSrcId:1}]", missingInElement("sInstId")},
        {"counterMode flag a String", "[{sInstId:2,counterMode:{overflowTrace:'x'}}]",
         argumentMismatch("eventStreamInfos")},
        {"fields a String", "[{sInstId:2,fields:'PC'}]", argumentMismatch("eventStreamInfos")},
        {"not an Array", "{sInstId:2}", argumentMismatch("eventStreamInfos")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RequestWithArgument request("eventStreamInfos", c.json);
        std::vector<EventStreamInfo> infos;
        expectArgumentOutcome([&] { getEventStreamInfos(request.get(), infos); }, c.expected);
    }
}

TEST(EventStreamInfosArgument, ElementsReadInPlace) {
    RequestWithArgument request("eventStreamInfos",
                                "[{sInstId:2,evSrcName:'INST'},{sInstId:3,fields:[],esId:4}]");
    std::vector<EventStreamInfo> infos;
    getEventStreamInfos(request.get(), infos);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].instId, 2u);
    EXPECT_EQ(infos[0].evSrcName, "INST");
    // The first stream has no fields member and the second has an empty list. Only the flag tells
    // them apart, since both lists are empty.
    EXPECT_FALSE(infos[0].hasFields);
    // An absent esId stays all ones within a list too, so it can't be taken for stream 0.
    EXPECT_EQ(infos[0].esId, kAllOnesWord);
    EXPECT_TRUE(infos[1].hasFields);
    EXPECT_EQ(infos[1].esId, 4u);
}

// Both getters must let the malformed Array error through unchanged instead of turning it into an
// argument mismatch, and must leave the caller's list empty.
TEST(ListArguments, ArrayClaimingTooManyElementsIsRefusedBeforeSizing) {
    RequestWithArgument events("events", "[{fields:{},time:1,esInfoId:0}]", true);
    std::vector<EventData> eventList;
    expectArgumentOutcome([&] { getEventRecords(events.get(), kEventsKey, eventList); }, malformedArray());
    RequestWithArgument streams("eventStreamInfos", "[{sInstId:1}]", true);
    std::vector<EventStreamInfo> streamList;
    expectArgumentOutcome([&] { getEventStreamInfos(streams.get(), streamList); }, malformedArray());
    EXPECT_TRUE(eventList.empty());
    EXPECT_TRUE(streamList.empty());
}

}  // namespace
}  // namespace r0main
}  // namespace opal
