// The event buffer on its own: its modes and limit, the records it keeps, and
// the callback and step answer written in front of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "opal/core/opal_wordjson.h"
#include "opal/events/opal_event_buffer.h"
#include "opal/json/opal_json_parser.h"
#include "opal/json/opal_json_printer.h"

namespace {

using namespace opal::r0main;

// A record without fields takes 7 words: the Object's 2, "time" and its
// value, "esInfoId" (two words) and its value.
constexpr uint64_t kRecordWords = 7;

std::string text(const uint64_t* message) {
    return wordJsonToJsonText(message, Compact);
}

// The records' times in a message, in its order.
std::string times(const std::string& message) {
    std::string found;
    for (size_t at = message.find("\"time\":"); at != std::string::npos;
         at = message.find("\"time\":", at + 1))
        found += message.substr(at + 7, message.find(',', at) - at - 7) + " ";
    return found;
}

// The records' times, oldest first, as the step answer lists them.
std::string keptTimes(EventBuffer& buffer) {
    return times(text(buffer.buildSyncStepResponse(0)));
}

TEST(EventBuffer, ModesKeepSendOrDropAsTheirLimitSays) {
    const struct {
        EventBufferMode mode;
        uint64_t limit;
        std::vector<bool> sends;  // per event
        const char* kept;
    } cases[] = {
        // A record is longer than 2 words: every event is sent.
        {EventBufferMode::Send, 2, {true, true, true}, "1 2 3 "},
        {EventBufferMode::Send, 2 * kRecordWords, {false, true, false, true, false}, "1 2 3 4 5 "},
        // The first events up to the one that reaches the limit stay.
        {EventBufferMode::Drop, 2 * kRecordWords, {false, false, false, false}, "1 2 "},
        {EventBufferMode::Drop, 2 * kRecordWords - 1, {false, false, false}, "1 2 "},
        // Keeps the newest records that fit in the limit together; the
        // newest alone when it is longer.
        {EventBufferMode::Overwrite, 4 * kRecordWords, {false, false, false, false}, "1 2 3 4 "},
        {EventBufferMode::Overwrite, 4 * kRecordWords, {false, false, false, false, false}, "2 3 4 5 "},
        {EventBufferMode::Overwrite, 4 * kRecordWords, std::vector<bool>(8, false), "5 6 7 8 "},
        {EventBufferMode::Overwrite, 4 * kRecordWords - 1, std::vector<bool>(8, false), "6 7 8 "},
        {EventBufferMode::Overwrite, 2, {false, false, false}, "3 "},
    };
    for (const auto& c : cases) {
        EventBuffer buffer(c.mode, c.limit, "ebc_default", 5, false, 0, 7);
        std::string kept;
        for (size_t i = 0; i < c.sends.size(); ++i) {
            // A "send" buffer is emptied by its owner after each send.
            EXPECT_EQ(buffer.addEvent(0, i + 1, nullptr, 0) == EventAdded::Filled, c.sends[i])
                << c.kept << " event " << i + 1;
            if (c.sends[i]) kept += keptTimes(buffer), buffer.reset();
        }
        EXPECT_EQ(kept + keptTimes(buffer), c.kept) << static_cast<int>(c.mode) << " " << c.limit;
    }
}

// What a buffer holds besides its records: its two templates, the header
// area and a spare one for a send, and the callback's name.
size_t fixedWords(const EventBuffer& buffer) {
    return 4 * buffer.headerSize() + 8;
}

// However many events arrive, a buffer holds no more words than its header,
// its limit and a few dozen words for the record that reaches it.
TEST(EventBuffer, MemoryStaysWithinTheLimit) {
    constexpr uint64_t kLimit = 10000;
    for (const EventBufferMode mode :
         {EventBufferMode::Send, EventBufferMode::Overwrite, EventBufferMode::Drop}) {
        EventBuffer buffer(mode, kLimit, "ebc_default", 5, false, 0, 7);
        size_t most = 0;
        for (uint64_t time = 1; time <= 3 * kLimit; ++time) {
            if (buffer.addEvent(0, time, nullptr, 0) == EventAdded::Filled) buffer.reset();
            most = std::max<size_t>(most, buffer.heldBytes() / 8);
        }
        EXPECT_LE(most, fixedWords(buffer) + kLimit + 64) << static_cast<int>(mode);
    }
}

// Records of three sizes (without "fields", "fields" of one and of three
// members) arrive in turn; an "overwrite" buffer read every few events,
// while its records run over the end of its words or not, and flushed now
// and then, holds the newest records whose sizes add up to its limit or
// less, and no more words than its limit and one record.
TEST(EventBuffer, OverwriteKeepsTheNewestThatFitWhereverItIsRead) {
    OpalWordJsonWriter fields[2];
    OpalJsonParser().parseInto("{A:1}", fields[0]);
    OpalJsonParser().parseInto("{A:1,B:2,C:3}", fields[1]);
    // A record with "fields" adds the key's word and the Object's words.
    const size_t sizes[3] = {kRecordWords, kRecordWords + 1 + fields[0].size(),
                             kRecordWords + 1 + fields[1].size()};
    for (const uint64_t limit : {40, 100, 1000}) {
        EventBuffer buffer(EventBufferMode::Overwrite, limit, "ebc_default", 5, false, 0, 7);
        std::vector<std::pair<uint64_t, size_t>> arrived;  // (time, words)
        for (uint64_t time = 1; time <= 600; ++time) {
            const size_t kind = time % 3;
            const OpalWordJsonWriter* f = kind ? &fields[kind - 1] : nullptr;
            buffer.addEvent(0, time, f ? f->data() : nullptr, f ? f->size() : 0);
            arrived.emplace_back(time, sizes[kind]);
            EXPECT_LE(buffer.heldBytes() / 8, fixedWords(buffer) + limit + sizes[2] + 64)
                << limit << " " << time;
            if (time % 7 != 0 && time % 11 != 0) continue;
            std::string newest;
            size_t words = 0;
            for (auto at = arrived.rbegin(); at != arrived.rend() && words + at->second <= limit; ++at) {
                words += at->second;
                newest = std::to_string(at->first) + " " + newest;
            }
            if (time % 11 == 0) {
                buffer.prepareCallback(EventBufferReason::Flush);
                OpalWordJsonWriter callback = buffer.lendWords();
                EXPECT_EQ(times(text(callback.data())), newest) << limit << " " << time;
                buffer.takeBackWords(std::move(callback));
                arrived.clear();
            } else {
                EXPECT_EQ(keptTimes(buffer), newest) << limit << " " << time;
            }
        }
    }
}

TEST(EventBuffer, CallbackHeadIsWrittenInFrontOfTheRecords) {
    OpalWordJsonWriter fields;
    OpalJsonParser().parseInto("{A:1,LABEL:'tick'}", fields);
    for (const bool syncEbc : {false, true}) {
        EventBuffer buffer(EventBufferMode::Send, 1000, "ebc_default", 5, syncEbc, 3, 7);
        buffer.addEvent(1, 9, fields.data(), fields.size());
        buffer.addEvent(0, 10, nullptr, 0);
        buffer.prepareCallback(EventBufferReason::Flush);
        OpalWordJsonWriter message = buffer.lendWords();
        EXPECT_EQ(message[0] >> 56, syncEbc ? 0xE0u : 0xE1u);
        EXPECT_EQ(message[0] & wordjson::kLow48, message.size());
        EXPECT_EQ(message[1], 0u);
        EXPECT_EQ(text(message.data()),
                  std::string(syncEbc ? "{\"jsonrpc\":\"2.0\",\"id\":0," : "{\"jsonrpc\":\"2.0\",") +
                      "\"method\":\"ebc_default\",\"params\":{\"instId\":5,\"sInstId\":7,\"evBufId\":3,"
                      "\"reason\":\"flush\",\"events\":[{\"fields\":{\"A\":1,\"LABEL\":\"tick\"},\"time\":9,"
                      "\"esInfoId\":1},{\"time\":10,\"esInfoId\":0}]}}");
        // Emptied once the words come back; the next callback says "send".
        buffer.takeBackWords(std::move(message));
        EXPECT_EQ(buffer.eventCount(), 0u);
        buffer.addEvent(0, 11, nullptr, 0);
        buffer.prepareCallback(EventBufferReason::Send);
        message = buffer.lendWords();
        EXPECT_NE(text(message.data()).find("\"reason\":\"send\",\"events\":[{\"time\":11,\"esInfoId\":0}]}"),
                  std::string::npos);
    }
}

TEST(EventBuffer, EventsArrivingWhileTheWordsAreLentStay) {
    EventBuffer buffer(EventBufferMode::Send, 1000, "ebc_default", 5, true, 0, 7);
    buffer.addEvent(0, 1, nullptr, 0);
    buffer.prepareCallback(EventBufferReason::Send);
    OpalWordJsonWriter lent = buffer.lendWords();
    buffer.addEvent(0, 2, nullptr, 0);
    buffer.takeBackWords(std::move(lent));
    EXPECT_EQ(keptTimes(buffer), "2 ");
}

TEST(EventBuffer, StepAnswerCarriesTheRecordsUntilReset) {
    EventBuffer buffer(EventBufferMode::Overwrite, 1000, "ebc_default", 5, false, 0, 7);
    const uint64_t requestId = 0x0000000400000011ULL;
    const std::string empty = text(buffer.buildSyncStepResponse(requestId));
    EXPECT_EQ(empty, "{\"jsonrpc\":\"2.0\",\"id\":17179869201,\"result\":{\"events\":[]}}");
    buffer.addEvent(2, 8, nullptr, 0);
    const uint64_t* answer = buffer.buildSyncStepResponse(requestId);
    EXPECT_EQ(answer[0] >> 56, 0xE2u);
    EXPECT_EQ(answer[1], requestId);
    EXPECT_EQ(answer[2], 4u);
    EXPECT_EQ(answer[3], 0u);
    EXPECT_EQ(
        text(answer),
        "{\"jsonrpc\":\"2.0\",\"id\":17179869201,\"result\":{\"events\":[{\"time\":8,\"esInfoId\":2}]}}");
    buffer.reset();
    EXPECT_EQ(text(buffer.buildSyncStepResponse(requestId)), empty);
}

// Every word a buffer takes for records comes from its share first: with
// 64 KiB for the connection, a buffer of one word's limit (which counts
// 4 KiB) takes a record of 16 KiB and counts what it holds, has no room for
// one of 80 KiB ("overwrite" keeps the older, "drop" drops it as a full
// buffer does), and a "send" buffer gives the words of its long record back
// after the send.
TEST(EventBuffer, RecordsTakeTheirWordsFromTheBudget) {
    constexpr uint64_t kConnection = 1;
    constexpr uint64_t kPerConnection = 64 << 10;
    OpalWordJsonWriter small;
    OpalWordJsonWriter large;
    OpalJsonParser().parseInto("{T:'" + std::string(16 << 10, 's') + "'}", small);
    OpalJsonParser().parseInto("{T:'" + std::string(80 << 10, 'l') + "'}", large);
    const struct {
        EventBufferMode mode;
        EventAdded smallAdded;
        EventAdded largeAdded;
        const char* kept;
    } cases[] = {
        {EventBufferMode::Send, EventAdded::Filled, EventAdded::NoRoom, ""},
        {EventBufferMode::Overwrite, EventAdded::Kept, EventAdded::NoRoom, "1 "},
        {EventBufferMode::Drop, EventAdded::Kept, EventAdded::Dropped, "1 "},
    };
    for (const auto& c : cases) {
        const auto budget = std::make_shared<OpalConnectionBudget>(
            OpalConnectionBudget::Bounds{kPerConnection, kPerConnection, 16});
        EventBuffer buffer(c.mode, 1, "ebc_default", 5, false, 0, 7);
        OpalConnectionBudget::Share share;
        OpalConnectionBudget::Refusal refusal;
        ASSERT_TRUE(budget->take(kConnection, 4096, share, refusal));
        buffer.adoptShare(std::move(share));
        const auto counted = [&] {
            EXPECT_GE(budget->bytesOf(kConnection), buffer.heldBytes()) << static_cast<int>(c.mode);
            EXPECT_LE(budget->bytesOf(kConnection), kPerConnection) << static_cast<int>(c.mode);
        };
        EXPECT_EQ(buffer.addEvent(0, 1, small.data(), small.size()), c.smallAdded)
            << static_cast<int>(c.mode);
        EXPECT_GT(budget->bytesOf(kConnection), uint64_t{16} << 10);
        counted();
        if (c.smallAdded == EventAdded::Filled) {
            buffer.prepareCallback(EventBufferReason::Send);
            OpalWordJsonWriter lent = buffer.lendWords();
            counted();
            buffer.takeBackWords(std::move(lent));
            EXPECT_EQ(budget->bytesOf(kConnection), 4096u);
        }
        EXPECT_EQ(buffer.addEvent(0, 2, large.data(), large.size()), c.largeAdded)
            << static_cast<int>(c.mode);
        counted();
        EXPECT_EQ(keptTimes(buffer), c.kept) << static_cast<int>(c.mode);
    }
}

TEST(EventBuffer, ModesAreExactNames) {
    EventBufferMode mode;
    for (const char* name : {"send", "overwrite", "drop"}) EXPECT_TRUE(EventBuffer::parseMode(name, mode));
    for (const char* name : {"Send", "", "drop "}) EXPECT_FALSE(EventBuffer::parseMode(name, mode));
}

}  // namespace
