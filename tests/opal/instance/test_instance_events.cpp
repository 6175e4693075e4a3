// The instance's further built-ins ("instance_ping2", its host interface),
// its "ec_" dispatch, the handlers of the global events, its subscriptions
// and the thread check of its waits, against a scripted connection.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_text_utils.h"
#include "opal/instance/opal_instance.h"
#include "opal/json/opal_json_printer.h"
#include "opal_test_fakes.h"

using namespace opal::r0main;
using namespace opal_instance_test;

namespace {

// The part of a message's text from its method on (its id left out).
std::string callPart(const Words& message) {
    const std::string text = wordJsonToJsonText(message.data(), Compact);
    const size_t method = text.find("\"method\"");
    // An answer has no "method" member, so its whole text comes back, id included; a request loses
    // its id, which the instance picks itself.
    return method == std::string::npos ? text : text.substr(method);
}

// An instance registered as 5 (and subscribed to OPAL_SHUTDOWN_LEAVE) on a
// scripted connection; requests come from instance 2.
class GlobalEventFixture : public ::testing::Test {
protected:
    GlobalEventFixture() {
        // A request for which no reply was queued ends in E_io_error, so a test that sends too
        // much shows it as an error.
        connection.whenScriptEnds = E_io_error;
        // These three must be queued before the instance exists, because its constructor registers
        // and subscribes: first the answer to the registration, then the event source it looks up,
        // then the id of the new event stream, 1.
        reply("result:{instId:5,instName:'component.a'}");
        reply("result:{name:'OPAL_SHUTDOWN_LEAVE',fields:[],evSrcId:0}");
        reply("result:1");
        instance =
            std::make_unique<OpalInstance>(&connection, "component.a", OpalInstance::FLAG_THROW_ON_ERROR);
        // The constructor's own requests are dropped here, so that each test counts only the
        // messages it caused.
        connection.sink.messages.clear();
    }
    // A reply still in the script means that a request the test expected was not sent, so the test
    // fails even if its other checks passed.
    ~GlobalEventFixture() override {
        EXPECT_TRUE(connection.script.empty()) << "unused replies";
        // It leaves as by shutdown: nothing more is sent.
        instance->registered = false;
    }

    // The answer to the next request the instance sends.
    void reply(const std::string& body) { connection.script.push_back({E_ok, {}, body}); }
    // Delivers a message of instance 2 to the instance, then, with
    // answerLater, the scripted replies to what it sends not waiting for
    // them; the texts of what it sent meanwhile, its answer last.
    std::vector<std::string> deliver(const std::string& jsonRpc, bool answerLater = false) {
        // The relaxed JSON text, with unquoted names and hexadecimal numbers, is turned into the
        // word form the decoder reads.
        const Words words = messageWords(jsonRpc);
        // The handler runs inside this call. Requests it waits for take their replies from the
        // script meanwhile, so those replies must be queued before.
        instance->functionDecoder.opalHandleMessage(words.data());
        while (answerLater && !connection.script.empty()) connection.processPendingMessages(false);
        // Requests are cut down to their call part, since their ids are not under the test's
        // control. The last message is kept whole, because it should be the answer and its id has
        // to match the request's.
        std::vector<std::string> sent;
        for (const Words& message : connection.sink.messages) sent.push_back(callPart(message));
        if (!connection.sink.messages.empty())
            sent.back() = wordJsonToJsonText(connection.sink.messages.back().data(), Compact);
        // The sink collects across calls; without clearing it, the next delivery would return
        // these messages again.
        connection.sink.messages.clear();
        return sent;
    }
    // Sends a request and returns the text of its answer, or an empty string if nothing was sent.
    // The params follow "instId:5" directly, so a non-empty text has to begin with a comma, as in
    // ",esId:3".
    std::string call(const std::string& method, const std::string& params) {
        const std::vector<std::string> sent =
            deliver("{jsonrpc:'2.0',id:0x200000009,method:'" + method + "',params:{instId:5" + params + "}}");
        return sent.empty() ? std::string() : sent.back();
    }

    // The id is the decimal form of the one in call(): 0x200000009 is 2 * 4294967296 + 9 =
    // 8589934601. The two must be changed together. The value is inserted as raw JSON, so a string
    // needs its own quotes.
    static std::string result(const std::string& value) {
        return R"({"jsonrpc":"2.0","id":8589934601,"result":)" + value + "}";
    }
    // The message is put between quotes without escaping, while data is raw JSON. With empty data
    // the member is left out altogether, as the answers do.
    static std::string error(OpalErrorCode code, const std::string& message, const std::string& data = "") {
        return R"({"jsonrpc":"2.0","id":8589934601,"error":{"code":)" + std::to_string(code) +
               R"(,"message":")" + message + "\"" + (data.empty() ? "" : ",\"data\":" + data) + "}}";
    }

    // Declared before the instance, which keeps a pointer to it: members are destroyed in reverse
    // order, so the connection outlives the instance's destructor.
    ScriptedConnection connection;
    std::unique_ptr<OpalInstance> instance;
};

// One ping request with the scripted course of its pings. The params begin with a comma, as they
// are appended to "instId:5".
struct PingCase {
    const char* what;
    std::string params;
    std::vector<std::string> replies;
    // The pings back to instance 2 from their method on, then the answer.
    std::vector<std::string> sent;
};

TEST_F(GlobalEventFixture, Ping2PingsTheCallerBackByItsRules) {
    // The common start of each ping back, left open after the caller's instId so that a case can
    // add its members and the closing braces.
    const std::string ping = R"("method":"instance_ping2","params":{"instId":2)";
    // Only at recursive 1 does nCalls set the number of pings. Above that, one ping goes out with
    // recursive lowered by one and nCalls passed on, and its numCallsOk is added: the nested 4
    // plus the ping itself gives 5. In "errors", 57622 stands for the payload 2.5 that came back
    // instead of 1.5, and 57600 is the scripted 0xE100.
    const PingCase cases[] = {
        {"recursive 1 and nCalls 3: three pings back, each with its index",
         ",payload:'p',recursive:1,nCalls:3,seqNr:7",
         {"result:{payload:'p'}", "result:{payload:'p'}", "result:{payload:'p'}"},
         {ping + R"(,"payload":"p","seqNr":0}})", ping + R"(,"payload":"p","seqNr":1}})",
          ping + R"(,"payload":"p","seqNr":2}})",
          result(R"({"payload":"p","seqNr":7,"recursive":1,"numCallsOk":3})")}},
        {"recursive 0 makes no call", ",recursive:0,nCalls:100000", {}, {result(R"({"recursive":0})")}},
        {"without seqNr none travels; the nested count adds up",
         ",recursive:2,nCalls:4",
         {"result:{recursive:1,numCallsOk:4}"},
         {ping + R"(,"recursive":1,"nCalls":4}})", result(R"({"recursive":2,"numCallsOk":5})")}},
        {"another payload and a failed call are errors",
         ",payload:1.5,recursive:1,nCalls:2",
         {"result:{payload:2.5}", "error:{code:0xE100,message:'gone'}"},
         {ping + R"(,"payload":1.5}})", ping + R"(,"payload":1.5}})",
          result(R"({"payload":1.5,"recursive":1,"numCallsOk":0,"errors":[57622,57600]})")}},
        {"the deepest chain allowed",
         ",recursive:16",
         {"result:{}"},
         {ping + R"(,"recursive":15}})", result(R"({"recursive":16,"numCallsOk":1})")}},
        {"recursive above 16 is refused",
         ",recursive:17",
         {},
         {error(E_unsupported_argument_value, "recursive must not exceed 16")}},
        {"nCalls above 100000 is refused",
         ",recursive:1,nCalls:100001",
         {},
         {error(E_unsupported_argument_value, "nCalls must not exceed 100000")}},
    };
    for (const PingCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& body : c.replies) reply(body);
        // The pings are not waited for, so their replies have to be delivered afterwards; the
        // answer to the caller is complete only after the last of them. The cases without replies
        // are answered at once.
        EXPECT_EQ(deliver("{jsonrpc:'2.0',id:0x200000009,method:'instance_ping2',params:{instId:5" +
                              c.params + "}}",
                          true),
                  c.sent);
    }
}

TEST_F(GlobalEventFixture, TheHostInterfaceIsTheInstanceAndOtherInterfacesAreRefused) {
    // The address, type name, hash, size and process id differ between builds and runs, so the
    // expected text is computed here in the same process instead of being written out.
    const std::string expected =
        R"({"pointer":)" + std::to_string(reinterpret_cast<uintptr_t>(instance.get())) +
        R"(,"typeidName":")" + typeid(OpalInstance).name() + R"(","typeidHashCode":)" +
        std::to_string(typeid(OpalInstance).hash_code()) + R"(,"sizeof":)" +
        std::to_string(sizeof(OpalInstance)) + R"(,"pid":)" + std::to_string(getProcessId()) + "}";
    EXPECT_EQ(call("instance_getCppInterfaceOpalInstance", ""), result(expected));
    // The suffix after "instance_getCppInterface" selects the interface; a name the instance does
    // not provide gets the same error as an unknown function.
    EXPECT_EQ(call("instance_getCppInterfaceSomethingElse", ""),
              error(E_function_not_supported_by_instance, "instance does not support this function"));
}

// A delegate answering what the test sets.
struct ScriptedCallback {
    // The first two members are what the delegate answers, the other three record what the last
    // call received.
    OpalErrorCode status = E_ok;
    std::string text;
    std::map<std::string, OpalValue> fields;
    uint64_t time = 0;
    bool syncEc = false;

    // A static function with the object as its first argument, so that it forms a delegate
    // together with a pointer to the ScriptedCallback it works on.
    static OpalErrorCode call(void* object, uint64_t, const std::map<std::string, OpalValue>& fields,
                              uint64_t time, uint64_t, bool syncEc, std::string& errorText) {
        auto& self = *static_cast<ScriptedCallback*>(object);
        self.fields = fields;
        self.time = time;
        self.syncEc = syncEc;
        // The text is handed over even with E_ok; it reaches the caller only when the status is a
        // failure.
        errorText = self.text;
        return self.status;
    }
};

TEST_F(GlobalEventFixture, EventCallbacksAnswerTheirDelegatesStatus) {
    ScriptedCallback callback;
    // The delegate holds a plain pointer to the local callback, so the callback must live as long
    // as the entry can be called.
    instance->registerEventCallback("ec_test", {&callback, &ScriptedCallback::call},
                                    "{description:'A test.'}");
    const std::string event = ",esId:3,fields:{A:1},time:99,sInstId:7";
    // E_ok is answered with a null result. The event has no syncEc of its own, so this call adds
    // it, and the later ones show the value used when it is missing.
    EXPECT_EQ(call("ec_test", event + ",syncEc:true"), result("null"));
    EXPECT_EQ(callback.fields.at("A").getAsU64(), 1u);
    EXPECT_EQ(callback.time, 99u);
    EXPECT_TRUE(callback.syncEc);

    callback.status = E_io_error;
    callback.text = "broken";
    EXPECT_EQ(call("ec_test", event), error(E_io_error, "broken"));
    // The flag was true after the first call, so false here proves that a missing syncEc is passed
    // on as false.
    EXPECT_FALSE(callback.syncEc);
    testing::internal::CaptureStdout();
    // Without an id the message is a notification and may not be answered, so the delegate's
    // failure is printed to stdout instead.
    EXPECT_TRUE(deliver("{jsonrpc:'2.0',method:'ec_test',params:{instId:5" + event + "}}").empty());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ec_test returned E_io_error: broken"),
              std::string::npos);

    // The time is mandatory, unlike syncEc, and the error's data names the missing argument.
    EXPECT_EQ(call("ec_test", ",esId:3,fields:{},sInstId:7"),
              error(E_missing_mandatory_argument, "Missing mandatory argument.", R"({"name":"time"})"));
    // Finding the code exactly at the length of the fixed beginning proves that it is the value of
    // "code"; the message after it is left open.
    EXPECT_EQ(
        call("ec_test", ",esId:3,fields:5,time:1,sInstId:7").find(std::to_string(E_argument_type_mismatch)),
        std::string(R"({"jsonrpc":"2.0","id":8589934601,"error":{"code":)").size());

    // Created before its delegate is set, an entry answers E_not_implemented.
    instance->registerEventCallback("ec_early", {}, "{description:'Early.'}");
    EXPECT_EQ(call("ec_early", event).find(std::to_string(E_not_implemented)),
              std::string(R"({"jsonrpc":"2.0","id":8589934601,"error":{"code":)").size());
    instance->unregisterEventCallback("ec_test");
    // Both places have to forget the name: the decoder, which dispatches calls, and the instance's
    // map, which holds the delegates.
    EXPECT_FALSE(instance->functionDecoder.hasFunction("ec_test"));
    EXPECT_EQ(instance->eventCallbacks.count("ec_test"), 0u);
}

TEST_F(GlobalEventFixture, EventBufferCallbacksAnswerTheirDelegatesStatus) {
    struct Seen {
        uint64_t sInstId = 0;
        uint64_t evBufId = 0;
        std::string reason;
        size_t events = 0;
        OpalErrorCode status = E_ok;
    } seen;
    // The delegate captures nothing and reaches the test's record through the object pointer,
    // which is the first half of the pair registered below.
    auto delegate = [](void* object, uint64_t sInstId, uint64_t evBufId, const std::string& reason,
                       const std::vector<EventData>& events) {
        auto& s = *static_cast<Seen*>(object);
        // The whole record is replaced, so the old status is carried over; otherwise the status
        // set by the test would be back to E_ok before it is returned.
        s = Seen{sInstId, evBufId, reason, events.size(), s.status};
        return s.status;
    };
    instance->registerEventBufferCallback("ebc_test", {&seen, delegate}, "{description:'A test.'}");
    EXPECT_EQ(call("ebc_test", ",evBufId:4,reason:'full',events:[{fields:{},time:1,esInfoId:0}]"),
              result("null"));
    // The request carried no sInstId, and the delegate then gets all ones, which cannot be
    // mistaken for the valid instance id 0.
    EXPECT_EQ(seen.sInstId, ~uint64_t{0});
    EXPECT_EQ(seen.evBufId, 4u);
    EXPECT_EQ(seen.reason, "full");
    EXPECT_EQ(seen.events, 1u);
    seen.status = E_io_error;
    // This kind of delegate has no error text to fill in, so the answer carries a fixed message
    // with the delegate's status.
    EXPECT_EQ(call("ebc_test", ",sInstId:3,evBufId:4,reason:'flush',events:[]"),
              error(E_io_error, "Event buffer delegate error."));
    EXPECT_EQ(seen.sInstId, 3u);
    testing::internal::CaptureStdout();
    // As a notification this gets no answer, so the status that is still E_io_error shows up only
    // on stdout.
    deliver("{jsonrpc:'2.0',method:'ebc_test',params:{instId:5,evBufId:4,reason:'x',events:[]}}");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ebc_test returned E_io_error"), std::string::npos);
    instance->unregisterEventBufferCallback("ebc_test");
    EXPECT_FALSE(instance->functionDecoder.hasFunction("ebc_test"));
}

TEST_F(GlobalEventFixture, RegistryChangedStatusesAreTheFirstFailureOrAThrownCode) {
    // Both replies are used by the first callback added: the event source is looked up, then the
    // stream is created with id 2. A second subscription would find the script empty.
    reply("result:{name:'OPAL_INSTANCE_REGISTRY_CHANGED',fields:[],evSrcId:1}");
    reply("result:2");
    std::vector<OpalErrorCode> statuses;
    auto returning = [&](OpalErrorCode code) {
        // The code is captured by value because the parameter is gone once returning() has
        // returned; statuses lives in the test body and can be captured by reference.
        return [&statuses, code](uint64_t, const std::map<std::string, OpalValue>&, uint64_t, uint64_t, bool,
                                 std::string&) {
            statuses.push_back(code);
            return code;
        };
    };
    instance->addInstanceRegistryChangedCallback(returning(E_ok));
    // Subscribed once, however many callbacks follow.
    instance->addInstanceRegistryChangedCallback(returning(static_cast<OpalErrorCode>(5)));
    instance->addInstanceRegistryChangedCallback(returning(static_cast<OpalErrorCode>(7)));
    EXPECT_EQ(instance->registryChangedEsId, 2u);
    const std::string changed = ",esId:2,fields:{EVENT:'removed',INST_ID:9},time:0,sInstId:0";
    testing::internal::CaptureStdout();
    // The callbacks return 0, 5 and 7. The answer is 5, the first failure, but a failure does not
    // end the round: statuses has three entries afterwards.
    EXPECT_EQ(call("ec_OpalInstance_OPAL_INSTANCE_REGISTRY_CHANGED", changed),
              error(static_cast<OpalErrorCode>(5), ""));
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Bad status from one or more callback functions for OPAL_INSTANCE_REGISTRY_CHANGED event"),
              std::string::npos);
    EXPECT_EQ(statuses.size(), 3u);

    // The earlier callbacks stay registered, so this round still meets the 5. The code 9 of the
    // exception takes its place in the answer.
    instance->addInstanceRegistryChangedCallback([](uint64_t, const std::map<std::string, OpalValue>&,
                                                    uint64_t, uint64_t, bool, std::string&) -> OpalErrorCode {
        throw OpalErrorExceptionString(static_cast<OpalErrorCode>(9), "nine", "");
    });
    testing::internal::CaptureStdout();
    EXPECT_EQ(call("ec_OpalInstance_OPAL_INSTANCE_REGISTRY_CHANGED", changed),
              error(static_cast<OpalErrorCode>(9), ""));
    // Ends the capture and drops the text. gtest allows only one capture of stdout at a time, so
    // each one must be closed before the next begins.
    testing::internal::GetCapturedStdout();
}

TEST_F(GlobalEventFixture, AReceiverMarkedLateGoesWithItsInstance) {
    testing::internal::CaptureStdout();
    // A callback that timed out marks its receiver as late, and the instance no longer waits for
    // that receiver. Two are marked so that the removal of one can be told from a reset of all.
    instance->noteWaitedCallback(9, E_timeout);
    instance->noteWaitedCallback(10, E_timeout);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(instance->waitsForCallbacksOf(9));
    const std::string removed = ",esId:2,fields:{EVENT:'removed',INST_ID:9},time:0,sInstId:0";
    // The event handler is callable although this test added no callback and made no subscription.
    // The "removed" event for 9 clears only that mark, so a later instance with the same id starts
    // afresh.
    EXPECT_EQ(call("ec_OpalInstance_OPAL_INSTANCE_REGISTRY_CHANGED", removed), result("null"));
    EXPECT_TRUE(instance->waitsForCallbacksOf(9));
    EXPECT_FALSE(instance->waitsForCallbacksOf(10));
}

TEST_F(GlobalEventFixture, TimeEventsSetTheRunStateAndShutdownLeavesUnregistered) {
    std::vector<bool> seen;
    instance->simulationTimeCallback = [&](uint64_t, const std::map<std::string, OpalValue>& fields, uint64_t,
                                           uint64_t, bool, std::string&) {
        // Records whether the field was present, not its value: the callback gets the event's
        // fields as sent, without a "RUNNING" filled in for the second event.
        seen.push_back(fields.count("RUNNING") != 0);
        return E_ok;
    };
    const std::string time = "ec_OpalInstance_OPAL_SIMULATION_TIME_EVENT";
    EXPECT_EQ(call(time, ",esId:1,fields:{RUNNING:true},time:5,sInstId:1"), result("null"));
    EXPECT_TRUE(instance->running);
    EXPECT_TRUE(instance->sawRunning);
    EXPECT_FALSE(instance->sawStopped);
    // Without "RUNNING" the simulation counts as stopped.
    EXPECT_EQ(call(time, ",esId:1,fields:{},time:6,sInstId:1"), result("null"));
    EXPECT_FALSE(instance->running);
    EXPECT_TRUE(instance->sawStopped);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    // With no event add-on no buffer is known, yet a deferred step is
    // answered at the stop of the next run: without events for the id all
    // ones, else with the unknown-buffer error; then the record is cleared.
    // A stop with no run seen since the record is an earlier run's.
    EXPECT_FALSE(instance->isKnownEventBufferId(0));
    // Builds the complete request rather than using call(), which returns only the last message,
    // while a deferred answer is sent ahead of it.
    const auto timeEvent = [&](const char* running) {
        return "{jsonrpc:'2.0',id:0x200000009,method:'" + time +
               "',params:{instId:5,esId:1,fields:{RUNNING:" + running + "},time:6,sInstId:1}}";
    };
    const std::string runs = timeEvent("true"), stopped = timeEvent("false");
    const struct {
        // All ones stands for a step without events; 0 names a buffer, which is unknown here.
        uint64_t evBufId;
        std::string answer;
    } steps[] = {
        {~uint64_t{0}, R"({"jsonrpc":"2.0","id":8589934609,"result":{"events":[]}})"},
        {0, R"({"jsonrpc":"2.0","id":8589934609,"error":{"code":57688,"message":"Unknown event buffer id )"
            "(in OPAL_SIMULATION_TIME_EVENT)\"}}"},
    };
    for (const auto& step : steps) {
        // The first stop comes before any run and leaves the record alone. After the run, the
        // second stop sends the step's answer first, then its own. The ids tell them apart:
        // 0x200000011 is 8589934609, the event's request is 8589934601.
        instance->setDeferredStepResponse(0x200000011, step.evBufId, 0);
        EXPECT_EQ(deliver(stopped), std::vector<std::string>{result("null")});
        EXPECT_EQ(deliver(runs), std::vector<std::string>{result("null")});
        EXPECT_EQ(deliver(stopped), (std::vector<std::string>{step.answer, result("null")}));
        // All ones means that no step is pending, so one record cannot be answered twice.
        EXPECT_EQ(instance->deferredStepRequestId, ~uint64_t{0});
    }
    // A withdrawn record sends nothing.
    instance->setDeferredStepResponse(~uint64_t{0}, 0, 0);
    EXPECT_EQ(deliver(stopped), std::vector<std::string>{result("null")});

    EXPECT_EQ(call("ec_OpalInstance_OPAL_SHUTDOWN_LEAVE", ",esId:1,fields:{},time:7,sInstId:0"),
              result("null"));
    EXPECT_FALSE(instance->isRegistered());
}

TEST_F(GlobalEventFixture, TheSimulationTimeSubscriptionReadsTheRunState) {
    // In the order of use: the event source, the id of the new stream, then the current time. The
    // last is needed because the stream reports only changes from now on.
    reply(
        "result:{name:'OPAL_SIMULATION_TIME_EVENT',fields:[{name:'RUNNING',type:'bool',size:1}],evSrcId:0}");
    reply("result:4");
    reply("result:{ticks:10,tickHz:1000,running:1}");
    // The reply gives running as the number 1, which is accepted as true.
    EXPECT_TRUE(instance->isSimulationRunning());
    EXPECT_EQ(connection.sink.messages.size(), 3u);
    // The evSrcId comes from the first reply and ecInstId is the instance's own id, so the events
    // are sent back to the handler named in ecFunc.
    EXPECT_EQ(
        callPart(connection.sink.messages[1]),
        R"("method":"eventStream_create","params":{"instId":1,"evSrcId":0,"ecInstId":5,"fields":["RUNNING"],)"
        R"("ecFunc":"ec_OpalInstance_OPAL_SIMULATION_TIME_EVENT"}})");
    EXPECT_EQ(instance->simulationTimeEsId, 4u);
    // Subscribed once.
    EXPECT_TRUE(instance->isSimulationRunning());
    // The count is unchanged, so the second answer came from the stored state without a request.
    EXPECT_EQ(connection.sink.messages.size(), 3u);

    reply("result:null");
    instance->unsubscribeSimulationTime();
    EXPECT_NE(callPart(connection.sink.messages[3])
                  .find(R"("method":"eventStream_destroy","params":{"instId":1,"esId":4})"),
              std::string::npos);
    // Without the stream the stored state would grow stale, so it is reset with the stream id. The
    // id of all ones marks the subscription as absent.
    EXPECT_FALSE(instance->running);
    EXPECT_EQ(instance->simulationTimeEsId, ~uint64_t{0});
}

TEST_F(GlobalEventFixture, SimulationTimeQueries) {
    uint64_t ticks = 0;
    uint64_t tickHz = 0;
    // Starts as true so that the false of the first reply shows that the value was really written.
    bool running = true;
    reply("result:{ticks:123,tickHz:1000000000000,running:false}");
    EXPECT_EQ(instance->requestSimulationTime(1, ticks, tickHz, running), E_ok);
    EXPECT_EQ(ticks, 123u);
    EXPECT_EQ(tickHz, 1000000000000u);
    EXPECT_FALSE(running);
    reply("result:{ticks:124,tickHz:1,running:true}");
    EXPECT_EQ(instance->getSimulationTicks(), 124u);
    reply("error:{code:0xE100,message:'gone'}");
    // The failure is reported as all ones rather than as an exception, although the instance was
    // created with FLAG_THROW_ON_ERROR.
    EXPECT_EQ(instance->getSimulationTicks(), ~uint64_t{0});

    struct Refusal {
        const char* result;
        const char* message;
    };
    // One result of the wrong type, one without "running" and one whose "running" is not a bool,
    // each with the part of the message that identifies it.
    const Refusal refusals[] = {
        {"5", "Expected object."},
        {"{ticks:1,tickHz:1}", "Unknown object member. (data={name:\"running\"})"},
        {"{ticks:1,tickHz:1,running:'yes'}", "Cannot convert value to bool."},
    };
    for (const Refusal& r : refusals) {
        // The reader works on the words in place, so the writer must stay alive while it is used.
        OpalWordJsonWriter words;
        OpalJsonParser().parseInto(r.result, words);
        OpalWordJsonReader reader(words.data(), words.data() + words.size());
        try {
            readSimulationTimeResult(reader, ticks, tickHz, running);
            ADD_FAILURE() << r.result;
        } catch (const OpalErrorException& failure) {
            // The full message is searched because the second case also expects the data part,
            // which names the missing member.
            EXPECT_NE(failure.fullMessage().find(r.message), std::string::npos) << failure.fullMessage();
        }
    }
}

TEST_F(GlobalEventFixture, WaitsAreRefusedOnTheDeliveringThread) {
    const char* text =
        "simulationTime waits must not be called on the thread that delivers this instance's events.";
    // Takes each wait as a lambda, since they differ in name and arguments. The test's own thread
    // delivers the messages here, which is why the waits are refused.
    auto refused = [&](auto wait) {
        try {
            wait();
            ADD_FAILURE() << "waited";
        } catch (const OpalErrorExceptionString& failure) {
            EXPECT_EQ(failure.getErrorCode(), E_thread_error);
            EXPECT_EQ(failure.getMessage(), text);
        }
    };
    refused([&] { instance->simulationTimeRunAndWait(); });
    refused([&] { instance->simulationTimeStopAndWait(); });
    refused([&] { instance->simulationTimeStopAndWaitFor(1.0); });
    // The check has to come before any request: a wait refused after sending would already have
    // started or stopped the simulation.
    EXPECT_TRUE(connection.sink.messages.empty());
}

// Works without the fixture, whose constructor scripts a subscription that succeeds.
TEST(InstanceRegistration, AFailedShutdownSubscriptionOnlyWarns) {
    ScriptedConnection connection;
    connection.whenScriptEnds = E_io_error;
    connection.script.push_back({E_ok, {}, "result:{instId:5,instName:'component.a'}"});
    // The lookup of the event source fails, so no stream is requested and two replies are enough.
    // The constructor must not throw in spite of its flag.
    connection.script.push_back({E_ok, {}, "error:{code:0xE104,message:'Unknown event source'}"});
    testing::internal::CaptureStdout();
    {
        OpalInstance instance(&connection, "component.a", OpalInstance::FLAG_THROW_ON_ERROR);
        EXPECT_TRUE(instance.isRegistered());
        EXPECT_EQ(instance.shutdownLeaveEsId, ~uint64_t{0});
        // Makes the destructor, which runs at the end of this block, skip the request to
        // unregister; the check of the returned channel below needs the instance to be gone.
        instance.registered = false;
    }
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Failed to create event stream for global event OPAL_SHUTDOWN_LEAVE. This may lead to "
                  "problems if "
                  "this instance is still registered when the Opal system shuts down."),
              std::string::npos);
    // Left by shutdown, it gives its channel back all the same.
    EXPECT_EQ(connection.unregistered, std::vector<uint64_t>{1});
}

}  // namespace
