// Debuggers' streams on trace sources: each record converted into the
// stream's fields, field selection, the one consumer while a stream is
// enabled, counters and ranges, options, the refused synchronous mode, the
// counter's stop as a notification, and sources or instances that go first.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/trace/event_source.h"
#include "framework/trace/opal_trace_stream.h"
#include "framework/trace/record_field_reader.h"
#include "opal/builder/opal_instance_builder.h"
#include "tests/opal/events/event_test_support.h"

namespace {

using opal::r0main::E_ok;
using opal_services_test::Answer;

// Type codes that addField takes as a plain int32_t. The code alone does not fix a width: size
// gives the bytes of a fixed-width field, and with size 0 the maxSize argument bounds a text or a
// byte block, as in {kTsText, 0, 4} and {kTsUint, 0, 10}.
enum TraceStreamTypeCode : int32_t {
    kTsUint = 0,
    kTsInt = 1,
    kTsBool = 2,
    kTsEnum = 3,
    kTsFloat = 4,
    kTsText = 5
};

// A debugger ("test.client"), the component's instance ("test.target") and a
// receiver of the callbacks ("test.receiver") on one router.
struct TraceStreamFixture {
    // eventStream_create on the source of that name, the receiver's
    // function "ec_<name>" receiving, besides the given params.
    Answer create(const std::string& source, const std::string& params = std::string()) {
        // insert reports true for a new name, so a second stream on the same source does not
        // register the receiver's function again.
        if (watched.insert(source).second) receiver.watch("ec_" + source);
        const Answer found = debugger.call("event_getEventSource", "{name:'" + source + "'}");
        // Skips the ten characters of "evSrcId": to stand on the number. The request below cuts it
        // at the next comma or brace, so the member may be anywhere in the answer.
        const std::string evSrcId = found.text.substr(found.text.find("\"evSrcId\":") + 10);
        return debugger.call("eventStream_create",
                             "{evSrcId:" + evSrcId.substr(0, evSrcId.find_first_of(",}")) +
                                 ",ecInstId:" + std::to_string(receiver.getInstId()) +
                                 (params.empty() ? "" : "," + params) + "}");
    }
    // A successful creation answers with the bare stream id, which onStream splices into later
    // requests. A failure is recorded but does not end the test, since gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    std::string createdId(const std::string& source, const std::string& params = std::string()) {
        const Answer answer = create(source, params);
        EXPECT_EQ(answer.code, E_ok) << answer.text;
        return answer.text;
    }
    // The text in more has to bring its own leading comma, as in ",options:{other:true}", whereas
    // create puts the comma before its params itself.
    Answer onStream(const std::string& method, const std::string& esId, const std::string& more = "") {
        return debugger.call(method, "{esId:" + esId + more + "}");
    }
    // The "fields" member of each callback received since the last call.
    std::vector<std::string> takeFields() {
        // Callbacks wait in the router until it is drained, so without this the events just fired
        // would be missing from received.
        debugger.services.router.drainCurrentThread();
        std::vector<std::string> fields;
        for (const std::string& params : receiver.received) {
            // Nine is the length of "fields": with its quotes and colon. The value ends where the
            // "esId" member starts, which relies on the order of members in a callback.
            const size_t start = params.find("\"fields\":") + 9;
            fields.push_back(params.substr(start, params.find(",\"esId\"") - start));
        }
        receiver.received.clear();
        return fields;
    }

    // Declared before the receiver, which is constructed on its router and, by reverse destruction
    // order, is gone before that router is.
    opal_services_test::AddonFixture debugger;
    opal_events_test::Receiver receiver{debugger.services.router, "test.receiver"};
    std::set<std::string> watched;
};

// A ByteArray of those bytes as the callbacks' JSON text shows it.
std::string byteArrayText(const std::vector<uint8_t>& bytes) {
    // Going through the word writer and the JSON conversion keeps the notation of byte arrays out
    // of the expectations.
    opal::r0main::OpalWordJsonWriter writer;
    writer.writeValue(opal::r0main::OpalValue::fromByteArray(bytes));
    return opal::r0main::wordJsonToJsonText(writer.data(), opal::r0main::Compact);
}

// What fireCount puts into DIGEST for count 3: the 64-bit halves 3 and ~3, that is
// 0xFFFFFFFFFFFFFFFC, both with their lowest byte first.
const std::vector<uint8_t> kDigestOf3 = {3,    0,    0,    0,    0,    0,    0,    0,
                                         0xfc, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// Four fields: COUNT ("uint", 4), PC ("uint", 8), PHASE (enumeration of one
// byte) and DIGEST (16 bytes).
struct IterationSource : loom::EventSource<uint32_t, uint64_t, uint8_t, uint64_t, uint64_t> {
    IterationSource() : EventSource("ITERATION", "One iteration.") {
        addField("COUNT", "", kTsUint, 4, 0);
        addField("PC", "", kTsUint, 8, 0);
        addField("PHASE", "", kTsEnum, 1, 0);
        // The first argument is the index of PHASE among the fields, counted from 0.
        addEnumElement(2, 0, "EVEN");
        addEnumElement(2, 1, "ODD");
        // The signature has five arguments for four fields: the last two uint64_t together fill
        // these 16 bytes, the first of them in the lower half.
        addField("DIGEST", "", kTsUint, 16, 0);
    }
    // PHASE is the lowest bit of count, and the digest is count followed by its complement. Count
    // 3 thus gives PHASE 1, which is ODD.
    void fireCount(uint32_t count, uint64_t pc) { fire(count, pc, count & 1, count, ~uint64_t{count}); }
};

// A constant clock lets "time" be compared exactly. The tests that install it put nullptr back
// after firing.
uint64_t fixedTicks() {
    return 4242;
}

// The source carries floats as integers of the same width, so the bits are copied rather than the
// value converted: 1.5f becomes 0x3FC00000, not 1.
uint32_t floatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The 64-bit counterpart of floatBits: -2.25 becomes 0xC002000000000000.
uint64_t doubleBits(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// One event goes to two streams that differ in useByteArray, so both forms are checked against the
// same values. They agree for numbers of up to 8 bytes and for text, and differ for the 16-byte
// number and the block.
TEST(OpalTraceStream, EachFieldTypeAndSizeIsConverted) {
    struct Case {
        const char* name;
        int32_t type;
        uint16_t size;
        uint16_t maxSize;
        std::string asBytes;  // the value with "useByteArray" on
        std::string asWords;  // the value with it off
    };
    // The rows stand in the order of the source's arguments. As words, bytes are grouped by eight
    // with the lowest first: bytes 1 to 8 of the block give 0x0807060504030201, which is
    // 578437695752307201, and the ninth stands alone as 9.
    const Case cases[] = {
        {"u8", kTsUint, 1, 0, "171", "171"},
        {"u16", kTsUint, 2, 0, "48879", "48879"},
        {"u32", kTsUint, 4, 0, "3735928559", "3735928559"},
        {"u64", kTsUint, 8, 0, "81985529216486895", "81985529216486895"},
        {"s8", kTsInt, 1, 0, "-2", "-2"},
        {"s16", kTsInt, 2, 0, "-300", "-300"},
        {"s32", kTsInt, 4, 0, "-70000", "-70000"},
        {"s64", kTsInt, 8, 0, "-5", "-5"},
        {"flag", kTsBool, 1, 0, "true", "true"},
        {"phase", kTsEnum, 1, 0, "1", "1"},
        {"f32", kTsFloat, 4, 0, "1.5", "1.5"},
        {"f64", kTsFloat, 8, 0, "-2.25", "-2.25"},
        {"text", kTsText, 0, 4, "\"abc\"", "\"abc\""},
        {"wide", kTsUint, 16, 0,
         byteArrayText(
             {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0, 0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99}),
         "[1234605616436508552,11072869122414935808]"},
        {"block", kTsUint, 0, 10, byteArrayText({1, 2, 3, 4, 5, 6, 7, 8, 9}), "[578437695752307201,9]"},
    };
    // Sixteen arguments serve fifteen fields, because "wide" takes two uint64_t.
    loom::EventSource<uint8_t, uint16_t, uint32_t, uint64_t, int8_t, int16_t, int32_t, int64_t, bool, uint8_t,
                      uint32_t, uint64_t, const char*, uint64_t, uint64_t, loom::size_and_pointer<10>>
        source("types", "");
    for (const Case& c : cases) source.addField(c.name, "", c.type, c.size, c.maxSize);
    TraceStreamFixture f;
    source.attachOpalInstance(&f.debugger.target);
    loom::setTraceEventTicks(&fixedTicks);
    // Created without options, this stream sends byte arrays, so that form is the default.
    f.createdId("types");
    f.createdId("types", "options:{useByteArray:false}");
    // Nine bytes are one fewer than the field's maximum and one more than a word holds, so the
    // word form needs a second, partly filled word.
    const uint8_t block[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // "abcdef" exceeds the text field's maximum of 4, which counts the terminator, so "abc" is
    // what arrives.
    source.fire(0xAB, 0xBEEF, 0xDEADBEEF, 0x0123456789ABCDEF, -2, -300, -70000, -5, true, 1, floatBits(1.5f),
                doubleBits(-2.25), "abcdef", 0x1122334455667788, 0x99AABBCCDDEEFF00,
                loom::size_and_pointer<10>{9, block});
    loom::setTraceEventTicks(nullptr);
    // Drained here and not left to takeFields, because "time" has to be read before takeFields
    // clears the callbacks.
    f.debugger.services.router.drainCurrentThread();
    ASSERT_EQ(f.receiver.received.size(), 2u);
    EXPECT_NE(f.receiver.received[0].find("\"time\":4242"), std::string::npos) << f.receiver.received[0];
    std::vector<std::string> fields = f.takeFields();
    // The streams' order is the set's: the byte arrays first here.
    if (fields[0].find("__u8a") == std::string::npos) std::swap(fields[0], fields[1]);
    for (size_t form = 0; form < 2; ++form) {
        std::string expected;
        for (const Case& c : cases)
            expected += std::string(expected.empty() ? "{" : ",") + "\"" + c.name +
                        "\":" + (form == 0 ? c.asBytes : c.asWords);
        EXPECT_EQ(fields[form], expected + "}");
    }
}

// The words of a callback, as the Parts lay out a notification: header, id
// 0, the receiver, the method name, then params "instId", "time", "fields"
// (each sent field's name and value), "esId" and "sInstId". Field names and
// values take every encoding length: one and two short-string words, the
// long string form, one- and two-word numbers and a ByteArray object.
TEST(OpalTraceStream, ACallbackHasTheWordsOfItsFieldsInOrder) {
    using opal::r0main::OpalValue;
    using opal::r0main::OpalWordJsonWriter;
    loom::EventSource<uint64_t, int64_t, bool, const char*, uint32_t, loom::size_and_pointer<12>> source(
        "SHAPES", "");
    source.addField("A", "", kTsUint, 8, 0);
    source.addField("NEGATIVE", "", kTsInt, 8, 0);
    source.addField("FLAG", "", kTsBool, 1, 0);
    source.addField("A_NAME_OF_SIXTEEN", "", kTsText, 0, 16);
    source.addField("SMALL", "", kTsUint, 4, 0);
    source.addField("BYTES", "", kTsUint, 0, 12);
    TraceStreamFixture f;
    source.attachOpalInstance(&f.debugger.target);
    std::vector<uint64_t> received;
    // The low 48 bits of the first word are the message's length in words, so this copies the
    // whole message, header included.
    f.receiver.onCallback = [&](opal::r0main::OpalReceivedRequest& request) {
        const uint64_t* words = request.getMessage();
        received.assign(words, words + (words[0] & 0xFFFFFFFFFFFFULL));
    };
    const uint64_t esId = std::stoull(f.createdId("SHAPES"));
    loom::setTraceEventTicks(&fixedTicks);
    const uint8_t bytes[3] = {7, 8, 9};
    // The first two values need the two-word form: a marker word, 0xC0... for the unsigned and
    // 0xC1... for the signed one, then the number. The 7 is expected as a single word.
    source.fire(0xF000000000000000ULL - 1, -(int64_t{1} << 61), true, "longer\x01text", 7,
                loom::size_and_pointer<12>{3, bytes});
    loom::setTraceEventTicks(nullptr);
    f.debugger.services.router.drainCurrentThread();

    OpalWordJsonWriter expected;
    const uint64_t receiver = f.receiver.getInstId();
    // The header stays 0 here, because it contains the total length, which is known only at the
    // end.
    const uint64_t head[3] = {0, 0, receiver};
    expected.append(head, 3);
    expected.writeString("ec_SHAPES");
    expected.append(0xB000000000000000ULL);  // params, closed below
    expected.append(5);
    // Remembers the index of the object's head word, whose length is added once the members are
    // written. The word behind the head is the number of members.
    const size_t params = expected.size() - 2;
    expected.writeString("instId");
    expected.writeU64(receiver);
    expected.writeString("time");
    expected.writeU64(4242);
    expected.writeString("fields");
    expected.append(0xB000000000000000ULL);
    expected.append(6);
    const size_t fields = expected.size() - 2;
    expected.writeString("A");
    expected.append(0xC000000000000000ULL);
    expected.append(0xF000000000000000ULL - 1);
    expected.writeString("NEGATIVE");
    expected.append(0xC100000000000000ULL);
    expected.append(static_cast<uint64_t>(-(int64_t{1} << 61)));
    expected.writeString("FLAG");
    expected.append(0xCF00000000000000ULL);
    expected.writeString("A_NAME_OF_SIXTEEN");
    expected.writeString("longer\x01text");
    expected.writeString("SMALL");
    expected.append(7);
    expected.writeString("BYTES");
    expected.writeValue(OpalValue::fromByteArray({7, 8, 9}));
    // Adds the object's length in words, counting the head and the member count. This has to
    // happen before "esId" is appended, or the fields object would seem to include it.
    expected[fields] += expected.size() - fields;
    expected.writeString("esId");
    expected.writeU64(esId);
    expected.writeString("sInstId");
    expected.writeU64(f.debugger.target.getInstId());
    expected[params] += expected.size() - params;
    // The low bits take the final word count, the same bits that the callback above masks out to
    // size its copy.
    expected[0] = 0xE120000000000000ULL + expected.size();
    EXPECT_EQ(received, std::vector<uint64_t>(expected.data(), expected.data() + expected.size()));
}

// A record is a two-byte class id and then the field; a block starts with a two-byte length,
// lowest byte first. A length of 200 with two bytes left yields 2 bytes, and a number cut after
// 0x34, 0x12 yields 0x1234, its lacking high bytes read as zero.
TEST(OpalTraceStream, AReaderNeverPassesTheEndOfTheRecord) {
    loom::LOOMEventFieldType block("block", "", kTsUint, 0, 0);
    loom::LOOMEventFieldType word("word", "", kTsUint, 4, 0);
    loom::LOOMEventFieldType wide("wide", "", kTsUint, 8, 0);
    const struct {
        const char* label;
        std::vector<uint8_t> record;  // class id, then the field
        // Held by reference, so the field types above have to outlive the table.
        const loom::LOOMEventFieldType& field;
        size_t length;  // of the block; for the word its value
    } cases[] = {
        {"length beyond the end", {1, 0, 200, 0, 7, 8}, block, 2},
        {"length cut", {1, 0, 5}, block, 0},
        {"no room at all", {1}, block, 0},
        {"word cut", {1, 0, 0x34, 0x12}, word, 0x1234},
        {"wide word", {1, 0, 1, 2, 3, 4, 5, 6, 7, 8}, wide, 0x0807060504030201},
        {"wide word cut", {1, 0, 0x34, 0x12}, wide, 0x1234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        loom::RecordFieldReader reader(c.record.data(), c.record.data() + c.record.size());
        loom::RecordFieldValue value;
        reader.next(loom::RecordFieldLayout(c.field), value);
        if (value.kind == loom::RecordFieldValue::kBytes) {
            EXPECT_EQ(value.length, c.length);
            if (value.length != 0) {
                // The value points into the record itself, behind two bytes of class id and two of
                // length, so it must not be used after the record is gone.
                EXPECT_EQ(value.data, c.record.data() + 4);
            }
        } else {
            EXPECT_EQ(value.number, c.length);
        }
        // Whatever comes next is empty.
        loom::RecordFieldValue rest;
        reader.next(loom::RecordFieldLayout(block), rest);
        EXPECT_EQ(rest.length, 0u);
    }
}

TEST(OpalTraceStream, StreamsSendTheFieldsTheyAskForInTheSourcesOrder) {
    TraceStreamFixture f;
    IterationSource source;
    source.attachOpalInstance(&f.debugger.target);
    // Leaving the param out selects every field, while an empty list selects none and still sends
    // a callback, with an empty object. PC and COUNT are asked for in that order but arrive as
    // COUNT, PC.
    const struct {
        const char* fields;  // the "fields" param; null: none
        std::string sent;
    } cases[] = {
        {nullptr, R"({"COUNT":3,"PC":4100,"PHASE":1,"DIGEST":)" + byteArrayText(kDigestOf3) + "}"},
        {"[]", "{}"},
        {"['PC','COUNT']", R"({"COUNT":3,"PC":4100})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields != nullptr ? c.fields : "all");
        const std::string esId =
            f.createdId("ITERATION", c.fields != nullptr ? std::string("fields:") + c.fields : "");
        source.fireCount(3, 0x1004);
        EXPECT_EQ(f.takeFields(), std::vector<std::string>{c.sent});
        // Without this, the next round's event would reach this stream too and takeFields would
        // return more than one entry.
        EXPECT_EQ(f.onStream("eventStream_destroy", esId).text, "null");
    }
    // One unknown name refuses the whole creation, even though COUNT exists.
    EXPECT_EQ(f.create("ITERATION", "fields:['COUNT','LABEL']").text,
              "E_unknown_event_field: Failed to create the event stream");
}

TEST(OpalTraceStream, TheSourceHasItsConsumerExactlyWhileAStreamIsEnabled) {
    TraceStreamFixture f;
    IterationSource source;
    source.attachOpalInstance(&f.debugger.target);
    // With disable:true the stream is created without giving the source a consumer, so the source
    // stays inactive until the enable below.
    const std::string first = f.createdId("ITERATION", "disable:true");
    EXPECT_FALSE(source.isActive());
    EXPECT_EQ(f.onStream("eventStream_enable", first).text, "null");
    EXPECT_TRUE(source.isActive());
    const std::string second = f.createdId("ITERATION", "fields:['COUNT']");
    EXPECT_EQ(f.onStream("eventStream_disable", first).text, "null");
    // The second stream is still enabled, so disabling the first must not take the consumer away.
    EXPECT_TRUE(source.isActive());
    source.fireCount(1, 0);
    // A single entry shows that the disabled stream stayed silent; the selection is that of the
    // second stream.
    EXPECT_EQ(f.takeFields(), std::vector<std::string>{R"({"COUNT":1})"});
    EXPECT_EQ(f.onStream("eventStream_destroy", second).text, "null");
    EXPECT_FALSE(source.isActive());
    source.fireCount(2, 0);
    EXPECT_TRUE(f.takeFields().empty());
}

// The counter goes up by one for a passing event and overflows on wrapping to 0. From ...FD, event
// 2 makes it ...FE, event 4 ...FF, and event 6 wraps it, which sends the event and reloads the
// start value. Events 8, 10 and 12 repeat this.
TEST(OpalTraceStream, CountersAndRangesWorkOnAField) {
    TraceStreamFixture f;
    IterationSource source;
    source.attachOpalInstance(&f.debugger.target);
    // Every third event inside PC 0x1000..0x10FF.
    const std::string esId = f.createdId("ITERATION",
                                         "fields:['COUNT'],counter:true,startVal:0xFFFFFFFFFFFFFFFD,"
                                         "counterMode:{overflowReload:true,overflowTrace:true}");
    // The range tests PC although the stream sends just COUNT, so a field can filter without being
    // selected.
    EXPECT_EQ(f.onStream("eventStream_setTraceRanges", esId,
                         ",aspect:'PC',ranges:[0x1000,0x10FF,0xFFFFFFFFFFFFFFFF]")
                  .text,
              "null");
    for (uint32_t count = 1; count <= 12; ++count)
        source.fireCount(count, count % 2 == 0 ? 0x1000 + count : 0x2000);
    // Events 2, 4 .. 12 pass the range; every third of them is sent.
    EXPECT_EQ(f.takeFields(), (std::vector<std::string>{R"({"COUNT":6})", R"({"COUNT":12})"}));
    // Event 12 has just caused a reload, so this is the start value 0xFFFFFFFFFFFFFFFD in decimal.
    EXPECT_EQ(f.onStream("eventStream_getCounter", esId).text, "18446744073709551613");
}

TEST(OpalTraceStream, OnlyTheByteArrayOptionOfItsEntryIsAccepted) {
    TraceStreamFixture f;
    IterationSource source;
    // The single field here is a 4-byte number, which is never sent as a byte array, and
    // useByteArray is refused for this source.
    loom::EventSource<uint32_t> narrow("NARROW", "");
    narrow.addField("VALUE", "", kTsUint, 4, 0);
    source.attachOpalInstance(&f.debugger.target);
    narrow.attachOpalInstance(&f.debugger.target);
    EXPECT_EQ(
        f.create("ITERATION", "options:{useByteArray:false,depth:2}").text,
        "E_unsupported_option_name: Error setting options for event 'ITERATION': Unknown option 'depth'");
    EXPECT_EQ(f.create("NARROW", "options:{useByteArray:true}").text,
              "E_unsupported_option_name: Error setting options for event 'NARROW': Unknown option "
              "'useByteArray'");
    // The refused creations took no id.
    const std::string esId = f.createdId("ITERATION", "fields:['DIGEST'],options:{useByteArray:0}");
    EXPECT_EQ(esId, "0");
    // Fired before the option changes and read after it, this event still arrives as words: the
    // form is settled when the event fires, not when its callback is delivered.
    source.fireCount(1, 0);
    EXPECT_EQ(f.onStream("eventStream_setOptions", esId, ",options:{useByteArray:true}").text, "null");
    // The refused request leaves the earlier setting in force, so the next event still comes as a
    // byte array.
    EXPECT_EQ(f.onStream("eventStream_setOptions", esId, ",options:{other:true}").text,
              "E_unsupported_option_name: Unknown option 'other'");
    source.fireCount(2, 0);
    EXPECT_EQ(f.takeFields(),
              (std::vector<std::string>{R"({"DIGEST":[1,18446744073709551614]})",
                                        R"({"DIGEST":)" +
                                            byteArrayText({2, 0, 0, 0, 0, 0, 0, 0, 0xfd, 0xff, 0xff, 0xff,
                                                           0xff, 0xff, 0xff, 0xff}) +
                                            "}"}));
}

TEST(OpalTraceStream, AnEventBufferCollectsTheSourcesEvents) {
    TraceStreamFixture f;
    IterationSource source;
    source.attachOpalInstance(&f.debugger.target);
    f.receiver.watch("ebc_default");
    const std::string target = std::to_string(f.debugger.target.getInstId());
    // The buffer finds the source by instance id and source name, not by the evSrcId that create
    // looks up.
    const Answer created = f.debugger.call("eventBuffer_create",
                                           "{eventStreamInfos:[{sInstId:" + target +
                                               ",evSrcName:'ITERATION',fields:['COUNT']}]," +
                                               "ebcInstId:" + std::to_string(f.receiver.getInstId()) + "}");
    ASSERT_EQ(created.code, E_ok) << created.text;
    source.fireCount(1, 0);
    source.fireCount(2, 0);
    // The flush sends both events in one callback. Their time is 0 because no tick function is
    // installed.
    EXPECT_EQ(f.debugger.call("eventBuffer_flush", "{evBufId:0}").text, "null");
    f.debugger.services.router.drainCurrentThread();
    ASSERT_EQ(f.receiver.received.size(), 1u);
    EXPECT_NE(f.receiver.received[0].find(R"("events":[{"fields":{"COUNT":1},"time":0,"esInfoId":0},)"
                                          R"({"fields":{"COUNT":2},"time":0,"esInfoId":0}])"),
              std::string::npos)
        << f.receiver.received[0];
}

TEST(OpalTraceStream, SynchronousCallbacksAreRefused) {
    TraceStreamFixture f;
    IterationSource source;
    source.attachOpalInstance(&f.debugger.target);
    // This creation would enable the stream at once, so the refusal comes with it. Below,
    // disable:true lets the creation pass and moves the same refusal to eventStream_enable.
    EXPECT_EQ(f.create("ITERATION", "syncEc:true").text,
              "E_syncEc_mode_not_supported: Failed to enable event stream for event 'ITERATION'");
    const std::string esId = f.createdId("ITERATION", "syncEc:true,disable:true");
    EXPECT_EQ(esId, "0");  // the refused stream's id was freed
    EXPECT_EQ(f.onStream("eventStream_enable", esId).text,
              "E_syncEc_mode_not_supported: Failed to enable event stream");
    EXPECT_FALSE(source.isActive());
}

TEST(OpalTraceStream, TheCountersStopIsANotification) {
    TraceStreamFixture f;
    rvx_opal_test::FakeSimulationControl control;
    f.debugger.services.time.setControl(&control);
    IterationSource source;
    source.attachOpalInstance(&f.debugger.target);
    // Starting at the highest value, the counter wraps on the first event, which both sends the
    // event and asks for the stop.
    f.createdId("ITERATION",
                "fields:['COUNT'],counter:true,startVal:0xFFFFFFFFFFFFFFFF,"
                "counterMode:{overflowTrace:true,overflowStopSim:true}");
    source.fireCount(1, 0);
    // Sent, not waited for: instance 1 stops the simulation when the router
    // delivers.
    EXPECT_EQ(control.stops, 0);
    // takeFields drains the router and so delivers the stop together with the callback, which is
    // why stops changes between the two checks.
    EXPECT_EQ(f.takeFields(), std::vector<std::string>{R"({"COUNT":1})"});
    EXPECT_EQ(control.stops, 1);
    // control is declared after the fixture and therefore destroyed first, so the time service
    // must not keep a pointer to it.
    f.debugger.services.time.setControl(nullptr);
}

TEST(OpalTraceStream, StreamsOfAGoneSourceStayDisabledUntilDestroyed) {
    TraceStreamFixture f;
    auto source = std::make_unique<IterationSource>();
    source->attachOpalInstance(&f.debugger.target);
    const std::string esId = f.createdId("ITERATION");
    source.reset();
    // The stream's id outlives the source: enabling fails, while disable and destroy still
    // succeed, so a debugger can clean up in the usual way.
    EXPECT_EQ(f.onStream("eventStream_enable", esId).text,
              "E_error_enabling_event_stream: Failed to enable event stream");
    EXPECT_EQ(f.onStream("eventStream_disable", esId).text, "null");
    EXPECT_EQ(f.onStream("eventStream_destroy", esId).text, "null");
}

TEST(OpalTraceStream, AnInstanceThatGoesFirstTakesItsStreamsFromTheSource) {
    // Declared outside the block so that it outlives the fixture and its instance.
    IterationSource source;
    {
        TraceStreamFixture f;
        source.attachOpalInstance(&f.debugger.target);
        f.createdId("ITERATION");
        f.createdId("ITERATION", "disable:true");
        EXPECT_TRUE(source.isActive());
        // Detached while the target still exists, with one enabled and one disabled stream not yet
        // destroyed.
        source.detachOpalInstance();
    }
    EXPECT_FALSE(source.isActive());
    // No stream is left to receive this; firing must not reach into the destroyed fixture.
    source.fireCount(1, 0);
}

TEST(OpalTraceStream, RenamedAndReplacedSourcesKeepDelivering) {
    TraceStreamFixture f;
    IterationSource source;
    source.attachOpalInstance(&f.debugger.target);
    f.createdId("ITERATION", "fields:['COUNT']");
    // The stream made under the old name stays on the source, and lookups now use the new name.
    // Both streams get the event.
    source.setName("STEP");
    f.createdId("STEP", "fields:['PC']");
    source.fireCount(5, 6);
    std::vector<std::string> fields = f.takeFields();
    // The order in which the two streams are served is not fixed, so the texts are sorted before
    // they are compared.
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(fields, (std::vector<std::string>{R"({"COUNT":5})", R"({"PC":6})"}));

    // A second source of that name takes the entry over with a new id.
    IterationSource other;
    other.setName("STEP");
    // Keeps whatever this attach prints out of the test output; the text is not checked.
    testing::internal::CaptureStdout();
    other.attachOpalInstance(&f.debugger.target);
    testing::internal::GetCapturedStdout();
    f.createdId("STEP", "fields:['COUNT']");
    other.fireCount(7, 0);
    EXPECT_EQ(f.takeFields(), std::vector<std::string>{R"({"COUNT":7})"});
}

}  // namespace
