// The semihosting add-on's sources, output and input: the events each
// reports, the read modes, the waits and what ends them, and the bounds of
// the input queues.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "opal/control/opal_shutdown_signal.h"
#include "tests/opal/control/semihosting_test_support.h"
#include "tests/support/process_clock.h"

namespace {

using namespace opal_control_test;

using Semihosting = OpalInstanceSemihosting;

TEST(SemihostingSources, FourSourcesAtConstructionTheFifthWithTheExtension) {
    SemihostingFixture f;
    ASSERT_EQ(f.events.entryCount(), 4u);
    EXPECT_FALSE(f.target.functionDecoder.hasFunction("semihosting_return"));
    f.addon.enableCallExtension();
    f.addon.enableCallExtension();
    ASSERT_EQ(f.events.entryCount(), 5u);
    EXPECT_TRUE(f.target.functionDecoder.hasFunction("semihosting_notImplemented"));
    const struct {
        const char* name;
        bool hasSideEffects;
        size_t fields;
    } sources[] = {
        {"OPAL_SEMIHOSTING_INPUT_REQUEST", true, 4},  {"OPAL_SEMIHOSTING_INPUT_UNBLOCKED", true, 1},
        {"OPAL_SEMIHOSTING_OUTPUT", false, 3},        {"OPAL_SEMIHOSTING_CALL", false, 2},
        {"OPAL_SEMIHOSTING_CALL_EXTENSION", true, 2},
    };
    for (uint64_t id = 0; id < 5; ++id) {
        const EventSourceInfo& info = f.events.entry(id).info;
        EXPECT_EQ(info.name, sources[id].name);
        EXPECT_EQ(info.hasSideEffects, sources[id].hasSideEffects) << info.name;
        EXPECT_EQ(info.fields.size(), sources[id].fields) << info.name;
        EXPECT_EQ(info.options.size(), id == kOutputId ? 1u : 0u) << info.name;
    }
    EXPECT_EQ(
        f.call("event_getEventSource", "{name:'OPAL_SEMIHOSTING_OUTPUT'}").text,
        R"({"name":"OPAL_SEMIHOSTING_OUTPUT","fields":[)"
        R"({"name":"DATA","type":"uint","size":0,"description":"Characters (bytes) which are written to )"
        R"(the file descriptor."},{"name":"SIZE","type":"uint","size":8,"description":"Number of bytes in )"
        R"(DATA (redundant when useByteArrays==true)."},{"name":"FDES","type":"uint","size":8,)"
        R"("description":"File descriptor number used for input. This is usually 1, meaning stdout or 2 )"
        R"(meaning stderr. Other values have target instance or target application specific semantics."}],)"
        R"("evSrcId":2,"options":{"useByteArray":{"type":"bool","description":"Use byte array type for )"
        R"(DATA (true, default) or use uint64_t[] array for DATA and use SIZE as size (false).",)"
        R"("optional":true,"defval":true}}})");
}

TEST(SemihostingOutput, DataAsAByteArrayOrAsPackedWordsAndOptionsChecked) {
    SemihostingFixture f;
    const uint8_t ab[] = {0x61, 0x62};
    EXPECT_FALSE(f.addon.writeData(1, ab, 2));
    // Requested fields are not consulted.
    const uint64_t esId = f.open(f.first, kOutputId, "fields:['SIZE']");
    EXPECT_TRUE(f.addon.writeData(1, ab, 0));
    EXPECT_TRUE(f.addon.writeData(1, ab, 2));
    EXPECT_EQ(
        f.call("eventStream_setOptions", "{esId:" + std::to_string(esId) + ",options:{useByteArray:false}}")
            .text,
        "null");
    EXPECT_TRUE(f.addon.writeData(2, ab, 2));
    const Answer unknown = f.call("eventStream_setOptions",
                                  "{esId:" + std::to_string(esId) + ",options:{foo:1,useByteArray:true}}");
    EXPECT_EQ(unknown.code, E_unsupported_option_name);
    EXPECT_EQ(unknown.text, "E_unsupported_option_name: Unknown option 'foo'");
    f.services.router.drainCurrentThread();
    const uint64_t me = f.first.getInstId();
    const uint64_t target = f.target.getInstId();
    EXPECT_EQ(SemihostingFixture::taken(f.first),
              (std::vector<std::string>{
                  eventParams(me, esId, target,
                              R"("DATA":{"__u8a":[14627691589699371010,25185]},"SIZE":2,"FDES":1)"),
                  eventParams(me, esId, target, R"("DATA":[25185],"SIZE":2,"FDES":2)"),
              }));
}

TEST(SemihostingInput, BufferedBytesAreReadByModeAndSize) {
    const struct {
        const char* what;
        uint64_t size;
        uint32_t flags;
        std::string read;
        std::string left;
    } cases[] = {
        {"cooked: up to the newline", 0, 0, "ab\n", "cd"},
        {"raw: everything", 0, Semihosting::kReadRaw, "ab\ncd", ""},
        {"raw, size 2", 2, Semihosting::kReadRaw, "ab", "\ncd"},
        {"cooked, size 1", 1, 0, "a", "b\ncd"},
    };
    for (const auto& c : cases) {
        SemihostingFixture f;
        EXPECT_EQ(f.provide(0, "ab\ncd").text, "null");
        EXPECT_EQ(f.text(f.addon.readData(0, c.size, c.flags)), c.read) << c.what;
        EXPECT_EQ(f.text(f.addon.readData(0, 0, Semihosting::kReadRaw | Semihosting::kReadBufferedOnly)),
                  c.left)
            << c.what;
    }
    SemihostingFixture f;
    // Nothing buffered, nobody to ask: empty at once.
    EXPECT_TRUE(f.addon.readData(0, 0, 0).empty());
    EXPECT_EQ(f.provide(3, "abcde", 3).text, "null");
    EXPECT_EQ(f.provide(4, "abcde", 10).text, "null");
    EXPECT_EQ(f.text(f.addon.readData(3, 0, Semihosting::kReadRaw)), "abc");
    EXPECT_EQ(f.text(f.addon.readData(4, 0, Semihosting::kReadRaw)), "abcde");
}

// What ends a blocking read of descriptor 0 whose request reaches the first
// client; answer is what that client does on the request, from within the
// request's emission when the client's stream is synchronous.
struct BlockingCase {
    const char* what;
    std::string read;
    std::function<void(SemihostingFixture&, uint64_t esId)> answer;
    bool synchronous = false;
};

void readUntilEnded(const BlockingCase& c) {
    SemihostingFixture f;
    const uint64_t request = f.open(f.first, kInputRequestId, c.synchronous ? "syncEc:true" : "");
    const uint64_t unblocked = f.open(f.first, kInputUnblockedId);
    f.first.onCallback = [&](OpalReceivedRequest& callback) {
        if (callback.getMethodName() == "ec_OPAL_SEMIHOSTING_INPUT_REQUEST") c.answer(f, request);
    };
    EXPECT_EQ(f.text(f.addon.readData(0, 16, 0)), c.read) << c.what;
    f.services.router.drainCurrentThread();
    const uint64_t me = f.first.getInstId();
    const uint64_t target = f.target.getInstId();
    EXPECT_EQ(SemihostingFixture::taken(f.first),
              (std::vector<std::string>{
                  eventParams(me, request, target, R"("FDES":0,"SIZEHINT":16)", c.synchronous),
                  eventParams(me, unblocked, target, R"("FDES":0)")}))
        << c.what;
}

TEST(SemihostingInput, ABlockingReadWaitsUntilSomethingEndsIt) {
    const auto unblock = [](SemihostingFixture& f, uint64_t) { f.addon.unblockRead(); };
    const BlockingCase cases[] = {
        {"data", "hello\n", [](SemihostingFixture& f, uint64_t) { f.provide(0, "hello\nrest"); }},
        {"empty data", "", [](SemihostingFixture& f, uint64_t) { f.provide(0, ""); }},
        {"unblockRead", "", unblock},
        {"unblockRead while the request is out", "", unblock, true},
        {"the requesting stream destroyed", "",
         [](SemihostingFixture& f, uint64_t esId) { f.destroy(esId); }},
    };
    for (const BlockingCase& c : cases) readUntilEnded(c);
}

TEST(SemihostingInput, ShutdownEndsABlockingRead) {
    inChildProcess([] {
        readUntilEnded({"shutdown", "", [](SemihostingFixture&, uint64_t) { raiseShutdownSignal(); }});
    });
}

TEST(SemihostingInput, UnblockSignalsLeftFromBeforeAndNonBlockingReads) {
    SemihostingFixture f;
    const uint64_t request = f.open(f.first, kInputRequestId);
    // An empty input while no read waits ends the next wait.
    EXPECT_EQ(f.provide(0, "").text, "null");
    EXPECT_TRUE(f.addon.readData(0, 0, 0).empty());
    // unblockRead before a read does not end it.
    f.addon.unblockRead();
    f.first.onCallback = [&](OpalReceivedRequest&) { f.provide(0, "x\n"); };
    EXPECT_EQ(f.text(f.addon.readData(0, 0, 0)), "x\n");
    f.first.onCallback = nullptr;
    EXPECT_TRUE(f.addon.readData(0, 4, Semihosting::kReadNonBlocking | Semihosting::kReadRaw).empty());
    f.services.router.drainCurrentThread();
    const uint64_t me = f.first.getInstId();
    const uint64_t target = f.target.getInstId();
    const std::string cooked = eventParams(me, request, target, R"("FDES":0,"SIZEHINT":0)");
    EXPECT_EQ(SemihostingFixture::taken(f.first),
              (std::vector<std::string>{
                  cooked, cooked,
                  eventParams(me, request, target, R"("FDES":0,"NONBLOCK":true,"RAW":true,"SIZEHINT":4)")}));
}

TEST(SemihostingInput, QueuesAndDescriptorsAreBounded) {
    SemihostingFixture f;
    const std::string full(Semihosting::kMaxQueuedBytes, 'x');
    EXPECT_EQ(f.provide(0, full).text, "null");
    EXPECT_EQ(f.provide(0, "y").text, "E_data_size_error: Input queue full");
    for (uint64_t fd = 1; fd < Semihosting::kMaxInputDescriptors; ++fd)
        ASSERT_EQ(f.provide(fd, "").text, "null");
    EXPECT_EQ(f.provide(Semihosting::kMaxInputDescriptors, "z").text,
              "E_unknown_file_descriptor: Too many input file descriptors");
    EXPECT_EQ(f.provide(5, "z").text, "null");
    EXPECT_EQ(f.addon.readData(0, 0, Semihosting::kReadRaw).size(), Semihosting::kMaxQueuedBytes);
}

TEST(SemihostingInput, AReadOnAThreadWithoutMessagesIsWokenByTheInput) {
    SemihostingFixture f;
    f.open(f.first, kInputRequestId);
    std::vector<uint8_t> read;
    std::thread model([&] { read = f.addon.readData(0, 0, 0); });
    zrk_test::awaitOrEnd(
        [&] {
            f.services.router.drainCurrentThread();
            return !f.first.received.empty();
        },
        std::chrono::seconds(60), "the read never asked for input");
    EXPECT_EQ(f.provide(0, "late\n").text, "null");
    model.join();
    EXPECT_EQ(f.text(read), "late\n");
}

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

TEST(SemihostingInput, AWaitingReadSleepsBetweenItsRounds) {
    SemihostingFixture f;
    f.open(f.first, kInputRequestId);
    // The read waits from its request on; an unblockRead before it would be
    // forgotten.
    std::promise<void> requested;
    f.first.onCallback = [&](OpalReceivedRequest&) { requested.set_value(); };
    std::thread unblocker([&] {
        requested.get_future().wait();
        // A second of the process's time, which a loaded machine stretches
        // as it stretches a spinning read's.
        for (zrk_test::ProcessClock clock; clock.seconds() < 1;)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        f.addon.unblockRead();
    });
    const double before = processorSeconds();
    EXPECT_TRUE(f.addon.readData(0, 0, 0).empty());
    const double used = processorSeconds() - before;
    unblocker.join();
    EXPECT_LT(used, 0.25);
}

}  // namespace
