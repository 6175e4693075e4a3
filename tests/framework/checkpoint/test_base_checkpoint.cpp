/*
 * Runs saves and restores of a small checkpoint object over streams in memory and checks the
 * returned result, the stored text and the logged trace events. Both directions run the same
 * routine, which opens streams and describes the state to them; opening a stream writes its header
 * on a save and compares it with the object on a restore. Serialization errors come back as false
 * with a message event, while other exceptions pass through to the caller. A checkpoint must be
 * built before its log, because its construction registers the trace sources that the log looks
 * up.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "checkpoint_test_support.h"
#include "debug/qedi/qedi_trace_stub.h"
#include "framework/component/component.h"

namespace {

using checkpoint_test::EventLog;
using checkpoint_test::MemoryStreams;
using checkpoint_test::sampleState;
using checkpoint_test::State;
using checkpoint_test::StateCheckpoint;
using checkpoint_test::TraceOwner;

// The owner is declared first because the checkpoint and the log refer to it, and so it is also
// destroyed last.
struct Fixture : ::testing::Test {
    TraceOwner owner;
    StateCheckpoint checkpoint{&owner};
    EventLog log{owner.registry};
    MemoryStreams streams;
};

using CheckpointSave = Fixture;
using CheckpointRestore = Fixture;

TEST_F(CheckpointSave, StreamOpensWithItsHeader) {
    checkpoint.routine = [](StateCheckpoint& self) {
        // x ends with the routine, before the streams are stored, so field has to take the value
        // during the call.
        uint32_t x = 5;
        self.openStream("root")->field("x", &x);
    };
    EXPECT_TRUE(checkpoint.save(&streams));
    EXPECT_EQ(streams.streams.size(), 1u);
    // openStream writes the part before "x". The component is empty because TraceOwner answers no
    // request but the one for the trace registry, and the preconditions are empty because
    // StateCheckpoint adds none.
    EXPECT_EQ(streams.streams["root"],
              "{\n"
              "    \"component\" : \"\",\n"
              "    \"version\" : [11, 22, 38],\n"
              "    \"preconditions\" : {\n"
              "    },\n"
              "    \"x\" : 5\n"
              "}");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"CHECKPOINT_SAVE_START", "CHECKPOINT_SAVE_END"}));
    // The provider is known to the object during a run and forgotten afterwards.
    EXPECT_EQ(checkpoint.provider(), nullptr);
}

TEST_F(CheckpointSave, RoundTripRestoresEveryValue) {
    checkpoint.state = sampleState();
    // One third has no finite decimal form, so the states are equal afterwards only if the text
    // carries enough digits, up to 17 significant ones, to give back the same double.
    checkpoint.state.ratio = 1.0 / 3;
    ASSERT_TRUE(checkpoint.save(&streams));

    TraceOwner otherOwner;
    StateCheckpoint restored(&otherOwner);
    EventLog restoreLog(otherOwner.registry);
    EXPECT_TRUE(restored.restore(&streams));
    EXPECT_EQ(restored.state, checkpoint.state);
    // The kind of operation, unlike the provider, can still be read after the run.
    EXPECT_EQ(restored.operation(), cp::RESTORE);
    EXPECT_EQ(restoreLog.lines,
              (std::vector<std::string>{"CHECKPOINT_RESTORE_START", "CHECKPOINT_RESTORE_END"}));
}

// A stream longer than the object's limit is refused before it is read whole.
TEST_F(CheckpointRestore, StreamBeyondTheLimitIsRefused) {
    checkpoint.state = sampleState();
    ASSERT_TRUE(checkpoint.save(&streams));
    const uint64_t size = streams.streams.at("root").size();
    // The limit is inclusive: a stream of exactly this size is read, and a limit one byte lower
    // refuses it.
    checkpoint.setStreamLimit(size);
    EXPECT_TRUE(checkpoint.restore(&streams));
    checkpoint.setStreamLimit(size - 1);
    EXPECT_FALSE(checkpoint.restore(&streams));
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"Error: Stream \"root\" holds more than " + std::to_string(size - 1) +
                                        " bytes, more than this object reads"}));
}

TEST_F(CheckpointSave, StreamOpenedTwiceFailsAndKeepsTheFirst) {
    checkpoint.routine = [](StateCheckpoint& self) {
        // The first opening is described in full before the second one fails, so the stored stream
        // is complete and can be restored below.
        self.describe(*self.openStream("root"));
        self.openStream("root");
    };
    checkpoint.state = sampleState();
    EXPECT_FALSE(checkpoint.save(&streams));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Error: Stream \"root\" is already open"}));
    // Without an owner there is no trace registry, and the restore works all the same.
    StateCheckpoint restored(nullptr);
    EXPECT_TRUE(restored.restore(&streams));
    EXPECT_EQ(restored.state, checkpoint.state);
}

TEST_F(CheckpointSave, StreamThatCannotBeStoredFailsQuietly) {
    checkpoint.routine = [](StateCheckpoint& self) {
        for (const char* name : {"a", "b", "c"}) self.describe(*self.openStream(name));
    };
    // The refusal takes effect when the save stores its streams, not when the routine opens them.
    // So "c" is still described and stored after "b" has failed.
    streams.refused = {"b"};
    EXPECT_FALSE(checkpoint.save(&streams));
    EXPECT_EQ(streams.streams.count("a"), 1u);
    EXPECT_EQ(streams.streams.count("b"), 0u);
    EXPECT_EQ(streams.streams.count("c"), 1u);
    // The return value alone tells of this failure.
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(CheckpointSave, SerializationErrorStillStoresStreamsOpenedBefore) {
    checkpoint.routine = [](StateCheckpoint& self) {
        uint32_t value = 1;
        cp::SerializationInterface* root = self.openStream("root");
        root->field("value", &value);
        // The repeated name ends the routine with a serialization error. The save reports it and
        // still stores the stream with the first value.
        root->field("value", &value);
    };
    EXPECT_FALSE(checkpoint.save(&streams));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Error: field \"value\" already exists"}));
    EXPECT_NE(streams.streams["root"].find("\"value\" : 1"), std::string::npos);
}

// Fault: an exception other than a serialization error used to leave its
// streams open, so the next run failed with "already open".
TEST_F(CheckpointSave, OtherExceptionsPassThroughAndLeaveTheObjectIdle) {
    checkpoint.routine = [](StateCheckpoint& self) {
        self.openStream("root");
        throw std::runtime_error("Couldn't open data stream");
    };
    // A serialization error becomes a false result, but this exception must reach the caller.
    EXPECT_THROW(checkpoint.save(&streams), std::runtime_error);
    // The exception leaves the save before the end event is sent and before a stream is stored.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"CHECKPOINT_SAVE_START"}));
    EXPECT_TRUE(streams.streams.empty());
    EXPECT_EQ(checkpoint.provider(), nullptr);

    // Without a routine, performCheckpoint opens "root" itself, the same name the aborted run had
    // open, so success shows that the earlier stream was dropped.
    checkpoint.routine = nullptr;
    EXPECT_TRUE(checkpoint.save(&streams));
    EXPECT_EQ(streams.streams.count("root"), 1u);
}

TEST(CheckpointOwner, WithoutTraceRegistrySavesAndRestores) {
    struct Silent : quorix::CAInterface {
        std::vector<std::string> asked;
        quorix::CAInterface* findInterface(const char* name, uint32_t, uint32_t*) override {
            asked.emplace_back(name);
            return nullptr;
        }
    } owner;
    MemoryStreams streams;
    StateCheckpoint saved(&owner);
    saved.state = sampleState();
    ASSERT_TRUE(saved.save(&streams));
    StateCheckpoint restored(&owner);
    ASSERT_TRUE(restored.restore(&streams));
    EXPECT_EQ(restored.state, saved.state);
    // Without "quorix.QEDI2" the header names no component.
    EXPECT_EQ(restored.getComponentName(), "");
    // The trace registry is the first thing a checkpoint asks its owner for.
    EXPECT_EQ(owner.asked.front(), "loom.ComponentTrace");
    // The checkpoint passes this name on to its owner, as the recorded request shows, and hands
    // back the owner's null.
    EXPECT_EQ(saved.findInterface("CheckpointInterface0", 0, nullptr), nullptr);
    EXPECT_EQ(owner.asked.back(), "CheckpointInterface0");
}

TEST(CheckpointOwner, DebugInterfaceNamesTheComponentInTheHeader) {
    loom::Component component("top:ram", nullptr);
    glr::QEDITraceStub owner("top.ram", nullptr, component, "RAMDevice", "1.0");
    StateCheckpoint saved(&owner);
    EventLog log(owner.traceRegistry());
    MemoryStreams streams;
    saved.state = sampleState();
    ASSERT_TRUE(saved.save(&streams));
    // The header carries "RAMDevice" and not the instance name "top.ram".
    EXPECT_NE(streams.streams["root"].find("\"component\" : \"RAMDevice\",\n"), std::string::npos);

    // Has the same owner and so the same component name, which lets the header comparison pass.
    StateCheckpoint restored(&owner);
    ASSERT_TRUE(restored.restore(&streams));
    EXPECT_EQ(restored.state, saved.state);
    EXPECT_TRUE(log.messages().empty());
}

TEST(CheckpointSources, AreRegisteredWithTheirTexts) {
    TraceOwner owner;
    StateCheckpoint checkpoint(&owner);
    // Sorted by name, the order in which the registry numbers its sources. Index 0 is therefore
    // the message source, the one that has a field.
    const char* expected[][2] = {
        {"CHECKPOINT_MESSAGE", "Report error messages from the checkpointing process"},
        {"CHECKPOINT_RESTORE_END", "Checkpoint restore completed"},
        {"CHECKPOINT_RESTORE_START", "Checkpoint restore about to start"},
        {"CHECKPOINT_SAVE_END", "Checkpoint save completed"},
        {"CHECKPOINT_SAVE_START", "Checkpoint save about to start"},
    };
    // Stops the test on a wrong count, before the loop asks for five sources by index.
    ASSERT_EQ(owner.registry.getNumberOfTraceSources(), 5u);
    for (int i = 0; i < 5; ++i) {
        const QTX::v1::TraceSource* source = owner.registry.getTraceSource(i);
        EXPECT_STREQ(source->getName(), expected[i][0]);
        EXPECT_STREQ(source->getDescription(), expected[i][1]);
        EXPECT_EQ(source->getNumberOfFields(), i == 0 ? 1u : 0u);
    }
    const QTX::v1::EventFieldType* field = owner.registry.getTraceSource(0)->getField(0);
    EXPECT_STREQ(field->getName(), "message");
    EXPECT_STREQ(field->getDescription(), "Message contents.");
    EXPECT_EQ(field->getMaxSize(), 1024);
}

// A saved stream changed in one place, and what restoring it reports.
struct HeaderCase {
    // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores
    // but no spaces.
    const char* what;
    const char* from;  // replaced in the saved text; empty: the stream is gone
    const char* to;
    // The complete list, in the order of reporting.
    std::vector<std::string> messages;
};

class CheckpointRestoreHeader : public Fixture, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(CheckpointRestoreHeader, RefusesAndReadsNothing) {
    const HeaderCase& c = GetParam();
    // Has no owner, so its component name is empty like that of the fixture's checkpoint. An
    // unchanged stream would therefore pass, and a refusal comes from the change made below.
    StateCheckpoint saved(nullptr);
    saved.state = sampleState();
    ASSERT_TRUE(saved.save(&streams));
    std::string& text = streams.streams["root"];
    if (*c.from == '\0') {
        streams.streams.clear();
    } else {
        // Takes the first match, so the "{" of the NotJSON case is the opening brace of the whole
        // text.
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(c.from), c.to);
    }

    // The saved counter is 7, so a restore that went on past the header would overwrite the 99.
    checkpoint.state.counter = 99;
    EXPECT_FALSE(checkpoint.restore(&streams));
    EXPECT_EQ(log.messages(), c.messages);
    // Both events are sent even when the restore is refused.
    EXPECT_EQ(log.lines.front(), "CHECKPOINT_RESTORE_START");
    EXPECT_EQ(log.lines.back(), "CHECKPOINT_RESTORE_END");
    EXPECT_EQ(checkpoint.state.counter, 99u);
}

// Follows the message that names the differing value.
const char kRefused[] = "Error: Checkpointing preconditions do not hold true";

// "Expected" quotes the stream and "found" the object, so 37 in the stream against the object's 38
// reads "Expected 37, found 38". A differing value is reported and then followed by kRefused,
// while a header that cannot be read as described ends with its first error. The texts are
// compared whole, "3items" included.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckpointRestoreHeader,
    ::testing::Values(
        HeaderCase{"OlderVersion",
                   "[11, 22, 38]",
                   "[11, 22, 37]",
                   {"version[2] is inconsistent: Expected 37, found 38", kRefused}},
        HeaderCase{"OtherComponent",
                   "\"component\" : \"\"",
                   "\"component\" : \"ram\"",
                   {"component is inconsistent: Expected ram, found ", kRefused}},
        HeaderCase{"LongerVersion",
                   "[11, 22, 38]",
                   "[11, 22, 38, 1]",
                   {"Error: end_array(\"version\") called before all elements were consumed. "
                    "3items consumed but array has 4 elements"}},
        HeaderCase{"NoVersion", "\"version\"", "\"versions\"", {"Error: JSON object has no key \"version\""}},
        HeaderCase{"NotJSON", "{", "<", {"Error: Error parsing JSON"}},
        HeaderCase{"MissingStream", "", "", {"Error: Failed to read stream"}}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.what); });

// A checkpoint whose header carries the size of the memory it was taken of.
class SizedCheckpoint : public StateCheckpoint {
public:
    using StateCheckpoint::StateCheckpoint;
    uint64_t memorySize = 0;

    // One description serves both directions: a save writes memorySize into the header, and a
    // restore compares the stored number with it.
    void serializePreconditions(const char*, cp::SerializationInterface* serializer) override {
        serializer->field("memorySize", &memorySize);
    }
};

TEST(CheckpointPreconditions, AreWrittenAndComparedWithTheirPath) {
    TraceOwner owner;
    SizedCheckpoint checkpoint(&owner);
    EventLog log(owner.registry);
    MemoryStreams streams;
    checkpoint.memorySize = 4096;
    ASSERT_TRUE(checkpoint.save(&streams));
    EXPECT_NE(streams.streams["root"].find("\"preconditions\" : {\n        \"memorySize\" : 4096\n    }"),
              std::string::npos);

    EXPECT_TRUE(checkpoint.restore(&streams));
    // The stream still says 4096, so the object no longer fits the checkpoint that it restored a
    // moment ago.
    checkpoint.memorySize = 8192;
    EXPECT_FALSE(checkpoint.restore(&streams));
    // The message gives the path through the enclosing "preconditions" object. The list holds this
    // one refusal, as the matching restore before it reported nothing.
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"preconditions.memorySize is inconsistent: Expected 4096, found 8192",
                                        kRefused}));
}

}  // namespace
