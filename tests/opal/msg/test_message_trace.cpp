// Instance names, one-line message summaries and message traces.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sstream>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/json/opal_json_parser.h"
#include "opal/msg/opal_logger.h"
#include "tests/opal/msg/message_words.h"
#include "tests/support/process_clock.h"

using namespace opal::r0main;

namespace {

using opal_msg_test::messageFrom;
using opal_msg_test::Words;

// Returns an empty string for an instance it does not know, which makes the naming rule fall back
// to a name made from the number.
std::string knownNames(uint64_t instId) {
    if (instId == 5) return "cpu0";
    if (instId == 3) return "bus";
    return "";
}

class MessageTrace : public testing::Test {
protected:
    MessageTrace() : logger("L") { logger.instanceNameResolver = knownNames; }
    OpalLogger logger;
};

TEST(InstanceNames, NamingRule) {
    EXPECT_EQ(instanceNameFromResolver(nullptr, 0), "framework.GlobalInstance");
    EXPECT_EQ(instanceNameFromResolver(knownNames, 0), "framework.GlobalInstance");
    EXPECT_EQ(instanceNameFromResolver(nullptr, 12), "instance.12");
    EXPECT_EQ(instanceNameFromResolver(knownNames, 17), "instance.17");
    // The resolver is asked first, even for instance 0: the built-in name is used only when it
    // gives nothing.
    EXPECT_EQ(instanceNameFromResolver([](uint64_t) { return std::string("registry"); }, 0), "registry");
}

TEST_F(MessageTrace, NamesThroughTheLoggersResolver) {
    EXPECT_EQ(logger.getInstanceName(5), "cpu0");
    EXPECT_EQ(logger.getInstanceName(6), "instance.6");
}

struct LineCase {
    const char* message;
    const char* line;
};

// The upper 32 bits of an id name the sender and the lower 32 the request: 0x500000007 is request
// 7 from instance 5, cpu0, while id 3 belongs to instance 0. A notification has no id, so no
// sender is written. The target's instId appears once more than the text gives it, because parsing
// adds it. The code -176 is shown as 32 bits, 0xffffff50.
const LineCase kLineCases[] = {
    {"{jsonrpc:'2.0',id:0x500000007,method:'resource_getList',params:{instId:3,rscIds:[1,2]}}",
     "REQ:7: cpu0 -> bus resource_getList(instId:3, instId:3, rscIds:[0x1, 0x2])"},
    {"{jsonrpc:'2.0',id:0x500000007,method:'instanceRegistry_registerInstance',params:{instName:'x'}}",
     "REQ:7: -> framework.GlobalInstance instanceRegistry_registerInstance(instId:0, instName:\"x\")"},
    {"{jsonrpc:'2.0',method:'ec_x',params:{instId:17}}",
     "NOT: -> instance.17 ec_x(instId:17 /*0x11u*/, instId:17 /*0x11u*/)"},
    {"{jsonrpc:'2.0',id:0x50000000C,result:{n:255}}", "RES:12: cpu0 <- result={n:255 /*0xffu*/}"},
    {"{jsonrpc:'2.0',id:0x500000007,error:{code:57626,message:'Missing mandatory "
     "argument.',data:{name:'x'}}}",
     "RES:7: cpu0 <- error.code=E_missing_mandatory_argument (0xe11a), error.message=Missing mandatory "
     "argument.{name:\"x\"}"},
    {"{jsonrpc:'2.0',id:3,error:{code:-176,message:'m'}}",
     "RES:3: framework.GlobalInstance <- error.code=E_wordjson_encoding_error (0xffffff50), error.message=m"},
};

TEST_F(MessageTrace, OneLineSummaries) {
    for (const LineCase& c : kLineCases) {
        EXPECT_EQ(logger.formatMessageLine(messageFrom(c.message).data()), c.line) << c.message;
    }
    EXPECT_EQ(logger.formatMessageLine(nullptr), "(null message)");
}

// Names and messages a peer gave reach the log escaped: no ESC, no byte
// that starts no UTF-8 sequence.
TEST(MessageTraceText, PeerGivenTextIsEscaped) {
    OpalLogger logger("L");
    // Instance 5 is both sender and target in the request below, so its name is escaped in both
    // places.
    logger.instanceNameResolver = [](uint64_t instId) { return instId == 5 ? "cpu\x1b[2J\xff" : ""; };
    EXPECT_EQ(logger.formatMessageLine(
                  messageFrom("{jsonrpc:'2.0',id:0x500000007,method:'m\x1b\xc3',params:{instId:5}}").data()),
              "REQ:7: cpu\\u001b[2J\\ufffd -> cpu\\u001b[2J\\ufffd m\\u001b\\ufffd(instId:5, instId:5)");
    // Each byte that forms no complete sequence gets its own replacement: 0x9b, 0xe2 and 0x82 give
    // three.
    EXPECT_EQ(logger.formatMessageLine(
                  messageFrom("{jsonrpc:'2.0',id:0x500000007,error:{code:-176,message:'\x1b\x9b\xe2\x82'}}")
                      .data()),
              "RES:7: cpu\\u001b[2J\\ufffd <- error.code=E_wordjson_encoding_error (0xffffff50), "
              "error.message=\\u001b\\ufffd\\ufffd\\ufffd");
}

// The messages are built by hand, since these shapes are wanted without a parser in between. The
// low bits of the first word give the size in words.
TEST_F(MessageTrace, SummaryRefusesWhatItCannotRead) {
    const Words other{0xE320000000000005, 1, 0, 0, 0xCD00000000000000};
    try {
        logger.formatMessageLine(other.data());
        // Reached only when nothing was thrown, which the catch alone would let pass.
        ADD_FAILURE();
    } catch (const OpalErrorTypeMismatch& error) {
        EXPECT_EQ(error.getMessage(), "Expected response.");
    }
    // Four words by its own header: it ends where the method would follow.
    const Words noMethod{0xE020000000000004, 1, 0, 5};
    EXPECT_THROW(logger.formatMessageLine(noMethod.data()), OpalErrorExceptionCString);
    // A response that ends before its result.
    const Words shortResponse{0xE220000000000004, 1, 0, 0};
    EXPECT_THROW(logger.formatMessageLine(shortResponse.data()), OpalErrorWordJsonEncodingError);
}

// Values 1 to 3 choose one form: the summary, the text on one line, or the indented text. Adding 8
// appends the raw words, so 9 gives the summary and then the words, while 4 alone writes nothing.
TEST_F(MessageTrace, TraceFormats) {
    const Words message = messageFrom("{jsonrpc:'2.0',id:0x500000007,result:true}");
    const std::string words =
        "L:WordJSON: size=5, data=0xe220000000000005, 0x500000007, 0x5, 0x0, 0xcf00000000000000\n";
    const struct {
        uint32_t flags;
        std::string text;
    } cases[] = {
        {0, ""},
        {1, "L:RES:7: cpu0 <- result=true\n"},
        {2, "L:{jsonrpc:\"2.0\", id:21474836487 /*0x500000007u*/, result:true}\n"},
        {3,
         "L:OpalMessage: {\n    jsonrpc: \"2.0\",\n    id: 21474836487 /*0x500000007u*/,\n    result: "
         "true\n}\n"},
        {4, ""},
        {0x8, words},
        {0x9, "L:RES:7: cpu0 <- result=true\n" + words},
    };
    for (const auto& c : cases) {
        logger.flags = c.flags;
        std::ostringstream out;
        logger.traceMessageTo(out, message.data());
        EXPECT_EQ(out.str(), c.text) << c.flags;
    }
}

// The summary throws in the middle of a trace, and the message lock must be released on that path
// too.
TEST_F(MessageTrace, TraceReleasesTheLockWhenTheSummaryThrows) {
    logger.flags = 1;
    const Words other{0xE320000000000005, 1, 0, 0, 0xCD00000000000000};
    EXPECT_THROW(logger.traceMessage(other.data()), OpalErrorTypeMismatch);
    testing::internal::CaptureStdout();
    // Logs from another thread, because a lock left held by this one would block it there,
    // whatever the lock allows its own holder.
    auto logged = std::async(std::launch::async, [] { OpalLogger("T").info("after\n"); });
    const bool done = zrk_test::waitWithin(
        [&] { return logged.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(10));
    std::fflush(stdout);
    // The capture is ended before the assertion, which leaves the test when it fails.
    const std::string text = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(done) << "the message lock stayed held";
    EXPECT_EQ(text, "T:Info:after\n");
}

TEST(ErrorCodeNames, FoundByKeyInPairs) {
    // Read as pairs of key and code: 5 has a code with a name, 6 has code 0, which gives none, and
    // 8 is a last key without a code. Key 7 is absent.
    const std::vector<uint64_t> list{5, 0xE101, 6, 0, 8};
    EXPECT_EQ(findErrorCodeName(list, 5), "E_unknown_resource_id");
    EXPECT_EQ(findErrorCodeName(list, 6), "");
    EXPECT_EQ(findErrorCodeName(list, 7), "");
    EXPECT_EQ(findErrorCodeName(list, 8), "");
}

}  // namespace
