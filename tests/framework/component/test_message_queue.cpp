// Messages of generated components (queue and flushes) and of hand-written
// ones (severity streams).
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include "component_test_support.h"

namespace component_test {
namespace {

using Messages = std::vector<std::pair<std::string, int>>;

// Standard output goes to standard error, where death tests look.
void stdoutToStderr() {
    // Text still buffered for standard output is written out first; after the switch it would land
    // in standard error and spoil the exact match of the death tests.
    std::fflush(stdout);
    // Descriptor 1 now names what descriptor 2 names. Nothing switches it back, since this runs
    // only in the child process of a death test.
    dup2(2, 1);
}

TEST(MessageQueue, ConstructionMessagesWaitAndVanishWithAnUninitialisedComponent) {
    // The component lives and dies inside the captured call, so the empty text also shows that its
    // destructor does not print the waiting message.
    const std::string out = stdoutOf([] {
        GenComponent gen("top:gen", nullptr);
        gen.reportMessage("early", loom::kSeverityWarning);
        EXPECT_EQ(gen.queuedMessages().size(), 1u);
        // An unforced flush while the component is still queueing neither prints nor drops the
        // message, so the count stays at one.
        gen.flushMessages(false);
        EXPECT_EQ(gen.queuedMessages().size(), 1u);
    });
    EXPECT_EQ(out, "");
}

TEST(MessageQueue, ForcedFlushPrintsEverySeverity) {
    GenComponent gen("gen", nullptr);
    // The numbers choose the prefixes in the expected text: 0 warning, 1 info, 2 debug, -1 error.
    // 7 has no prefix, so its text is printed bare.
    const std::pair<const char*, int> reports[] = {{"w", 0}, {"i", 1}, {"d", 2}, {"e", -1}, {"bare", 7}};
    for (const auto& [text, severity] : reports) gen.reportMessage(text, severity);
    // The text is formatted to "n=5" and joins the same queue, so it comes out last, in the order
    // of reporting.
    gen.printfMessage(loom::kSeverityInfo, "%s=%d", "n", 5);
    EXPECT_EQ(stdoutOf([&] { gen.flushMessages(true); }),
              "WARNING: w\nINFO: i\nDEBUG: d\nERROR: e\nbare\nINFO: n=5\n");
    EXPECT_TRUE(gen.queuedMessages().empty());
}

TEST(MessageQueue, ForcedFlushAlsoSendsWhereBound) {
    GenComponent gen("gen", nullptr);
    MessageSink sink;
    // Binding a sink does not end the queueing: the message waits for the forced flush, which both
    // prints and delivers it.
    sink.attachTo(gen);
    gen.reportMessage("queued", loom::kSeverityWarning);
    EXPECT_EQ(stdoutOf([&] { gen.flushMessages(true); }), "WARNING: queued\n");
    EXPECT_EQ(sink.messages, (Messages{{"queued", 0}}));
}

TEST(MessageQueue, SilentFlushDeliversThroughABoundTree) {
    TestEngine engine;
    GenComponent top("top", &engine);
    auto* child = new GenComponent("top:child", &engine);
    top.addChildComponent(child);
    MessageSink sink;
    // The sink is attached to the top only, so the child's messages have to pass through its
    // parent to reach it.
    sink.attachTo(top);

    child->reportMessage("from construction", loom::kSeverityInfo);
    // The component answers this call with an error report, which queues behind the first message.
    // The newline at its end is part of the text and reaches the sink unchanged.
    child->serialize("state", nullptr);
    const std::string out = stdoutOf([&] {
        // Hands over the two queued messages in order and ends queueing for the child alone, so
        // the next report goes straight to the sink.
        child->flushMessagesSilently();
        child->reportMessage("direct", loom::kSeverityDebug);
    });
    EXPECT_EQ(out, "");
    EXPECT_FALSE(child->isQueueing());
    EXPECT_TRUE(child->queuedMessages().empty());
    EXPECT_EQ(sink.messages,
              (Messages{{"from construction", 1},
                        {"child : component needs serialization, but it hasn't been implemented yet!\n", -1},
                        {"direct", 2}}));

    // The top itself still queues until its own silent flush.
    top.reportMessage("top queued", loom::kSeverityWarning);
    top.flushMessages(false);
    EXPECT_EQ(top.queuedMessages().size(), 1u);
}

TEST(MessageQueue, UnboundComponentsQueueAgainAfterTheSilentFlush) {
    GenComponent gen("gen", nullptr);
    gen.reportMessage("lost on purpose", loom::kSeverityWarning);
    // With no sink bound the silent flush discards the queue. The next report finds no receiver
    // either and is queued again instead of printed.
    EXPECT_EQ(stdoutOf([&] { gen.flushMessagesSilently(); }), "");
    EXPECT_TRUE(gen.queuedMessages().empty());
    gen.reportMessage("kept", loom::kSeverityError);
    ASSERT_EQ(gen.queuedMessages().size(), 1u);

    // Once bound, the next report sends the queue first.
    MessageSink sink;
    sink.attachTo(gen);
    gen.reportMessage("now", loom::kSeverityInfo);
    EXPECT_EQ(sink.messages, (Messages{{"kept", -1}, {"now", 1}}));
}

TEST(MessageQueue, UnforcedFlushSendsOnceQueueingEnded) {
    GenComponent gen("gen", nullptr);
    // Ends the queueing of construction. Without this call the unforced flush below would leave
    // "waiting" in the queue, as it does in the first test.
    gen.flushMessagesSilently();
    gen.reportMessage("waiting", loom::kSeverityWarning);
    MessageSink sink;
    sink.attachTo(gen);
    EXPECT_EQ(stdoutOf([&] { gen.flushMessages(false); }), "");
    EXPECT_EQ(sink.messages, (Messages{{"waiting", 0}}));
    EXPECT_TRUE(gen.queuedMessages().empty());
}

TEST(MessageQueue, BoundFatalMessagesAreDelivered) {
    GenComponent gen("gen", nullptr);
    MessageSink sink;
    sink.attachTo(gen);
    gen.flushMessagesSilently();
    // With a receiver bound, a fatal message is delivered with severity -2 and the call returns,
    // or the check below would not be reached.
    gen.reportMessage("Shutting down due to prior errors.", loom::kSeverityFatal);
    EXPECT_EQ(sink.messages, (Messages{{"Shutting down due to prior errors.", -2}}));
}

TEST(MessageQueueDeathTest, FatalDuringConstructionPrintsTheQueueThenAborts) {
    // The pattern is anchored at both ends, so the child process must write exactly the two queued
    // messages and then the fatal one before it aborts.
    EXPECT_EXIT(
        {
            stdoutToStderr();
            GenComponent gen("top:gen", nullptr);
            gen.reportMessage("first", loom::kSeverityWarning);
            gen.reportMessage("second", loom::kSeverityError);
            gen.reportMessage("broken", loom::kSeverityFatal);
        },
        testing::KilledBySignal(SIGABRT), "^WARNING: first\nERROR: second\nFATAL ERROR: broken\n$");
}

TEST(MessageQueueDeathTest, FatalWhileUnboundAbortsAfterQueueingEnded) {
    // An ordinary report of an unbound component would wait in the queue here; a fatal one is
    // printed and aborts at once.
    EXPECT_EXIT(
        {
            stdoutToStderr();
            GenComponent gen("gen", nullptr);
            gen.flushMessagesSilently();
            gen.reportMessage("Shutting down due to prior errors.", loom::kSeverityFatal);
        },
        testing::KilledBySignal(SIGABRT), "^FATAL ERROR: Shutting down due to prior errors.\n$");
}

TEST(MessageStreams, UnboundStreamsPrintWithTheirPrefix) {
    HandComponent hand("top:hand", nullptr);
    // Flushing turns the gathered text into one message; prefix and newline are added on printing.
    // A flush with nothing gathered prints nothing.
    EXPECT_EQ(stdoutOf([&] { hand.warningStream << "word" << std::flush; }), "WARNING: word\n");
    EXPECT_EQ(stdoutOf([&] { hand.errorStream << std::flush; }), "");
    EXPECT_EQ(stdoutOf([&] { hand.sendMessage("bare", 7); }), "bare\n");
    EXPECT_EQ(stdoutOf([&] { hand.message(loom::kSeverityDebug, "%u ports", 3u); }), "DEBUG: 3 ports\n");
}

// Model code writes to the streams as to any std::ostream: manipulators,
// flush, and handing the stream on by reference.
TEST(MessageStreams, StreamsTakeManipulatorsAndPassAsOstreams) {
    HandComponent hand("top:hand", nullptr);
    EXPECT_EQ(stdoutOf([&] { hand.infoStream << std::hex << 255 << std::dec << " " << 10 << std::flush; }),
              "INFO: ff 10\n");
    EXPECT_EQ(stdoutOf([&] {
                  // The text goes in through the base reference and the flush through the stream
                  // itself, so both must work on one buffer.
                  std::ostream& os = hand.errorStream;
                  os << "by reference";
                  hand.errorStream.flush();
              }),
              "ERROR: by reference\n");
}

TEST(MessageStreams, BoundStreamsDeliverAndPrintNothing) {
    HandComponent hand("top:hand", nullptr);
    MessageSink sink;
    sink.attachTo(hand);
    const std::string out = stdoutOf([&] {
        // The sink gets the bare text, without prefix or newline. The severity comes from the
        // stream used, here 0, or from the argument, here 1.
        hand.warningStream << "word" << std::flush;
        hand.sendMessage("direct", loom::kSeverityInfo);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(sink.messages, (Messages{{"word", 0}, {"direct", 1}}));
}

TEST(MessageStreamsDeathTest, UnboundFatalMessagesAbort) {
    EXPECT_EXIT(
        {
            stdoutToStderr();
            HandComponent hand("hand", nullptr);
            hand.sendMessage("stop", loom::kSeverityFatal);
        },
        testing::KilledBySignal(SIGABRT), "^FATAL ERROR: stop\n$");
}

}  // namespace
}  // namespace component_test
