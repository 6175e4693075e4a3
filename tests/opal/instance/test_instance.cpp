// The instance: construction, registration and unregistration, destruction,
// its built-in functions, the instance list and its lookups, and proxy
// registration against a scripted connection.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_text_utils.h"
#include "opal/instance/opal_instance.h"
#include "opal/instance/opal_instance_info_writer.h"
#include "opal/instance/opal_instance_services.h"
#include "opal/json/opal_json_printer.h"
#include "opal_test_fakes.h"

using namespace opal::r0main;
using namespace opal_instance_test;

namespace {

// All bits set marks "no channel". A refused registration puts channelId back to this value, while
// a later unregistration leaves the old number in place.
constexpr uint64_t kNoChannel = ~uint64_t{0};

// Runs an instance against a connection that records what is sent and takes its answers from a
// script. Answers are consumed in the order in which they were queued, so a test queues them
// before the action that sends the requests. Message indexes count from 0 over the whole test: a
// registration takes 0 to 2, and the next request is message 3.
class InstanceFixture : public ::testing::Test {
protected:
    // A request the script does not answer fails at once instead of waiting.
    InstanceFixture() { connection.whenScriptEnds = E_io_error; }
    // Unused answers mean that the instance sent fewer requests than the test expected. A test
    // body's local instances are already destroyed here, so the answers to their departure must
    // have been queued before the body ended.
    void TearDown() override { EXPECT_TRUE(connection.script.empty()) << "unused answers"; }

    // The registry's next answer to whatever the instance sends.
    void answer(const std::string& body) { connection.script.push_back({E_ok, {}, body}); }
    // The registration and the OPAL_SHUTDOWN_LEAVE subscription that follows
    // it (messages 0 to 2; the stream is esId 1).
    void registrationAnswer(uint64_t instId, const std::string& name) {
        // The name goes between single quotes without escaping, so it must not contain one itself.
        answer("result:{instId:" + std::to_string(instId) + ",instName:'" + name + "'}");
        // The evSrcId given here comes back as an argument of the eventStream_create request that
        // follows.
        answer("result:{name:'OPAL_SHUTDOWN_LEAVE',fields:[],evSrcId:0}");
        // This result becomes the instance's shutdownLeaveEsId, which its destruction later names
        // in eventStream_destroy.
        answer("result:1");
    }
    // A registered instance's destruction: its stream, then itself.
    void departureAnswers() {
        // Needed before a registered instance goes out of scope. An explicit unregisterInstance()
        // takes just one answer, because it does not destroy the stream separately.
        answer("result:null");
        answer("result:null");
    }
    // The index is checked by at(), so asking for a message that was never sent throws and fails
    // the test instead of reading past the end.
    std::string sentText(size_t index) const { return compactText(connection.sink.messages.at(index)); }
    // Delivers a request to the instance's decoder; returns the text of the
    // answer.
    // sends: the messages the instance sends meanwhile, the answer last.
    std::string call(OpalInstance& instance, const std::string& message, size_t sends = 1) {
        // Counting from here makes the check independent of earlier traffic. The handler runs
        // within the call, so the answer is already recorded when opalHandleMessage returns.
        const size_t before = connection.sink.messages.size();
        const Words words = messageWords(message);
        instance.functionDecoder.opalHandleMessage(words.data());
        EXPECT_EQ(connection.sink.messages.size(), before + sends);
        return compactText(connection.sink.messages.back());
    }

    // Belongs to the fixture, so it outlives the instances a test body creates; their destructors
    // still send requests and give channels back through it.
    ScriptedConnection connection;
};

// A null connection and an empty name each make the constructor skip registration. Neither counts
// as an error, so construction succeeds even with FLAG_THROW_ON_ERROR.
TEST_F(InstanceFixture, UnregisteredInstancesSendNothingAndOfferTheirFunctions) {
    OpalInstance unconnected(nullptr, "component.a", OpalInstance::FLAG_THROW_ON_ERROR);
    OpalInstance unnamed(&connection, "", OpalInstance::FLAG_THROW_ON_ERROR);
    for (OpalInstance* instance : {&unconnected, &unnamed}) {
        EXPECT_FALSE(instance->isRegistered());
        for (const char* name : {"instance_getProperties", "instance_ping", "instance_getFunctionInfo"}) {
            EXPECT_TRUE(instance->functionDecoder.hasFunction(name)) << name;
        }
        EXPECT_EQ(instance->properties.at("pid").getAsU64(), static_cast<uint64_t>(getProcessId()));
        // The type is checked apart from the value because the version is stored as a signed
        // number, while pid is read as an unsigned one.
        EXPECT_EQ(instance->properties.at("opalWordJsonVersion").getType(), OpalValue::NumberS64);
        EXPECT_EQ(instance->properties.at("opalWordJsonVersion").getAsS64(), 1);
        EXPECT_EQ(instance->properties.count("instId"), 0u);
    }
    EXPECT_TRUE(connection.channels.empty());
    EXPECT_TRUE(connection.sink.messages.empty());
    // Without an instId every request is answered locally.
    OpalOutgoingRequest request;
    request.beginRequest("instance_ping", 3);
    // On the Event channel a failure is returned as false and left in request.errorCode. It does
    // not throw, although this instance was built with FLAG_THROW_ON_ERROR.
    EXPECT_FALSE(unnamed.sendRequest(request, OpalRequestChannel::Event));
    EXPECT_EQ(request.errorCode, E_not_connected);
    EXPECT_TRUE(connection.sink.messages.empty());
}

TEST_F(InstanceFixture, RegistrationTakesTheRegistrysNameAndId) {
    registrationAnswer(5, "component.a_1");
    OpalInstance instance(&connection, "component.a",
                          OpalInstance::FLAG_THROW_ON_ERROR | OpalInstance::FLAG_UNIQUIFY_NAME);
    // The first request has id 0: there is no instId yet to put in the upper 32 bits, and the
    // counter starts at 0. The channel is registered before the request is sent, since its number,
    // 1, is one of the arguments.
    EXPECT_EQ(sentText(0),
              R"({"jsonrpc":"2.0","id":0,"method":"instanceRegistry_registerInstance","params":{"instId":0,)"
              R"("instName":"component.a","channelId":1,"uniquify":true}})");
    ASSERT_EQ(connection.channels.size(), 1u);
    EXPECT_EQ(connection.channels[0], &instance.functionDecoder);
    EXPECT_TRUE(instance.isRegistered());
    EXPECT_EQ(instance.channelId, 1u);
    EXPECT_EQ(instance.getInstId(), 5u);
    EXPECT_EQ(instance.getInstName(), "component.a_1");
    EXPECT_EQ(instance.properties.at("instName").getAsString(), "component.a_1");
    EXPECT_EQ(instance.properties.at("instId").getAsU64(), 5u);
    // The logger keeps the name that was asked for, while getInstName() and the properties take
    // the one the registry returned.
    EXPECT_EQ(instance.logger.name, "component.a");
    EXPECT_EQ(instance.defaultCaller, &instance.throwingCaller);
    // The instId is in use as soon as the registration is answered: (5 << 32) + 1 = 21474836481.
    // The counter goes on from the registration's 0 and does not restart.
    EXPECT_EQ(sentText(1),
              R"({"jsonrpc":"2.0","id":21474836481,"method":"event_getEventSource","params":{"instId":0,)"
              R"("name":"OPAL_SHUTDOWN_LEAVE"}})");
    EXPECT_EQ(sentText(2),
              R"({"jsonrpc":"2.0","id":21474836482,"method":"eventStream_create","params":{"instId":0,)"
              R"("evSrcId":0,"ecInstId":5,"ecFunc":"ec_OpalInstance_OPAL_SHUTDOWN_LEAVE"}})");
    EXPECT_EQ(instance.shutdownLeaveEsId, 1u);

    // Later requests carry instId 5 above a counter that continues.
    for (uint64_t low : {3, 4}) {
        // Ids 0 to 2 were used by the registration and its subscription, so the next two requests
        // get 3 and 4 in the lower half.
        answer("result:null");
        OpalOutgoingRequest request;
        request.beginRequest("instance_ping", 3);
        EXPECT_TRUE(instance.sendRequest(request));
        EXPECT_EQ(request.requestId, (uint64_t{5} << 32) | low);
    }
    departureAnswers();
}

TEST_F(InstanceFixture, RefusedRegistrationGivesTheChannelBack) {
    const std::string refusal =
        "error:{code:" + std::to_string(E_instance_already_registered) + ",message:'taken'}";
    // One answer is enough for a refused registration, because the event subscription is requested
    // only after the registry has accepted the instance.
    answer(refusal);
    try {
        OpalInstance instance(&connection, "component.a", OpalInstance::FLAG_THROW_ON_ERROR);
        FAIL() << "refused registration did not throw";
    } catch (const OpalErrorExceptionString& error) {
        EXPECT_EQ(error.getErrorCode(), E_instance_already_registered);
        EXPECT_EQ(error.getMessage(), "Failed to register instance 'component.a'.");
    }
    // The constructor threw, so no destructor will run for this instance; the channel must already
    // have been given back on the failure path.
    EXPECT_EQ(connection.unregistered, std::vector<uint64_t>{1});

    answer(refusal);
    OpalInstance reporting(&connection, "component.a", 0);
    EXPECT_FALSE(reporting.isRegistered());
    EXPECT_EQ(reporting.channelId, kNoChannel);
    // Channel numbers are not reused: the first attempt had 1, this one 2, and the successful one
    // below gets 3.
    EXPECT_EQ(connection.unregistered, (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(reporting.defaultCaller, &reporting.reportingCaller);
    EXPECT_EQ(reporting.properties.count("instName"), 0u);

    // Refused once, the instance registers under another name.
    registrationAnswer(7, "component.b");
    // A refusal leaves the connection in place, so the same object can register again without
    // being given a new one.
    EXPECT_EQ(reporting.registerInstance("component.b", 0), E_ok);
    EXPECT_EQ(reporting.channelId, 3u);
    EXPECT_EQ(reporting.getInstId(), 7u);
    departureAnswers();
}

TEST_F(InstanceFixture, RegistrationWithoutConnection) {
    OpalInstance instance(nullptr, "", 0);
    // The flags of this call decide how the failure is reported: with 0 it comes back as a code,
    // while FLAG_THROW_ON_ERROR below throws on the same instance.
    EXPECT_EQ(instance.registerInstance("component.x", 0), E_not_connected);
    try {
        instance.registerInstance("component.x", OpalInstance::FLAG_THROW_ON_ERROR);
        FAIL() << "registration without connection did not throw";
    } catch (const OpalErrorExceptionString& error) {
        EXPECT_EQ(error.getErrorCode(), E_not_connected);
        EXPECT_EQ(error.getMessage(), "Failed to register instance 'component.x' (no connection interface).");
    }
    // Unregistering an instance that is not registered is reported as an error, not ignored.
    EXPECT_EQ(instance.unregisterInstance(), E_internal_error);
}

TEST_F(InstanceFixture, UnregistrationDisconnectsAndKeepsTheChannelId) {
    registrationAnswer(5, "component.a");
    OpalInstance instance(&connection, "component.a", OpalInstance::FLAG_THROW_ON_ERROR);
    // Just one answer, for the unregistration itself. Queueing departureAnswers() here would leave
    // one unused and fail TearDown.
    answer("result:null");
    EXPECT_EQ(instance.unregisterInstance(), E_ok);
    // Message 3, with id (5 << 32) + 3 = 21474836483: the request still goes out under the
    // instance's own id, so that id may be dropped only afterwards. In the arguments, instId 0 is
    // the target and aInstId 5 the instance to remove.
    EXPECT_EQ(sentText(3),
              R"({"jsonrpc":"2.0","id":21474836483,"method":"instanceRegistry_unregisterInstance",)"
              R"("params":{"instId":0,"aInstId":5}})");
    EXPECT_EQ(connection.unregistered, std::vector<uint64_t>{1});
    EXPECT_FALSE(instance.isRegistered());
    // The number stays readable after the channel itself has been given back, so channelId alone
    // does not tell whether the instance is registered; isRegistered() does.
    EXPECT_EQ(instance.channelId, 1u);
    EXPECT_EQ(instance.connectionInterface, nullptr);
    EXPECT_EQ(instance.sendInterface, nullptr);
    EXPECT_EQ(instance.requestSender.callerIdBase.load(), OpalRequestSender::kNoInstIdBase);
    // The second call fails locally. The message count stays at 4: three from the registration and
    // one from the first unregistration.
    EXPECT_EQ(instance.unregisterInstance(), E_internal_error);
    EXPECT_EQ(connection.sink.messages.size(), 4u);
    // The registry removed the stream with the instance.
    EXPECT_EQ(instance.shutdownLeaveEsId, ~uint64_t{0});
}

TEST_F(InstanceFixture, DestructionUnregistersARegisteredInstance) {
    {
        registrationAnswer(5, "component.a");
        OpalInstance instance(&connection, "component.a", OpalInstance::FLAG_THROW_ON_ERROR);
        // Queued inside the block because the destructor runs at its closing brace and takes both
        // answers there.
        departureAnswers();
    }
    ASSERT_EQ(connection.sink.messages.size(), 5u);
    // The stream goes first, while the instance is still registered; the unregistration follows as
    // message 4. With the three registration messages that makes five.
    EXPECT_NE(sentText(3).find(R"("method":"eventStream_destroy","params":{"instId":0,"esId":1})"),
              std::string::npos);
    EXPECT_NE(sentText(4).find("instanceRegistry_unregisterInstance"), std::string::npos);
    EXPECT_EQ(connection.unregistered, std::vector<uint64_t>{1});
    // An instance that never registered sends nothing when it goes.
    { OpalInstance quiet(&connection, "", 0); }
    EXPECT_EQ(connection.sink.messages.size(), 5u);
}

TEST_F(InstanceFixture, ReRegistrationGivesTheFirstUpAndSetsTheDefaultCaller) {
    registrationAnswer(5, "component.a");
    OpalInstance instance(&connection, "component.a", OpalInstance::FLAG_THROW_ON_ERROR);
    // Registering again first unregisters the old id, which takes this one answer, and then runs a
    // complete registration. The messages are 3 for the unregistration, 4 for the registration,
    // and 5 and 6 for the new subscription.
    answer("result:null");
    registrationAnswer(6, "component.a");
    EXPECT_EQ(instance.registerInstance("component.a", 0), E_ok);
    EXPECT_NE(sentText(3).find(
                  R"("method":"instanceRegistry_unregisterInstance","params":{"instId":0,"aInstId":5})"),
              std::string::npos);
    EXPECT_NE(sentText(4).find("instanceRegistry_registerInstance"), std::string::npos);
    EXPECT_NE(sentText(6).find("eventStream_create"), std::string::npos);
    EXPECT_EQ(connection.unregistered, std::vector<uint64_t>{1});
    EXPECT_EQ(instance.channelId, 2u);
    // The first registration asked for exceptions, the second passes flags 0, so the default
    // caller changes from the throwing to the reporting one.
    EXPECT_EQ(instance.defaultCaller, &instance.reportingCaller);
    EXPECT_EQ(instance.getInstId(), 6u);
    departureAnswers();
}

TEST_F(InstanceFixture, BuiltinFunctions) {
    // This instance has a connection but no name, so it stays unregistered. It still answers
    // requests delivered to its decoder, and the answers go out through the connection.
    OpalInstance instance(&connection, "", 0);
    instance.properties["componentName"] = OpalValue::fromString("top");
    const std::string pid = std::to_string(getProcessId());
    struct Case {
        std::string message;
        std::string answer;
    };
    // The id is 0x200000009 in decimal: 2 * 4294967296 + 9 = 8589934601. Its upper half names
    // instance 2 as the caller, and an answer repeats the id unchanged. Each case adds the result
    // and the closing brace.
    const std::string head = R"({"jsonrpc":"2.0","id":8589934601,"result":)";
    // The properties are expected in sorted order, so componentName comes first although it was
    // added last. A ping without payload returns null. The last case puts payload before instId,
    // so arguments must be accepted in either order, and uses a number above 2^53, which would
    // lose digits if it passed through a double.
    const Case cases[] = {
        {"{jsonrpc:'2.0',id:0x200000009,method:'instance_getProperties',params:{instId:0}}",
         head + R"({"componentName":"top","opalWordJsonVersion":1,"pid":)" + pid + "}}"},
        {"{jsonrpc:'2.0',id:0x200000009,method:'instance_ping',params:{instId:0}}", head + "null}"},
        {"{jsonrpc:'2.0',id:0x200000009,method:'instance_ping',params:{instId:0,payload:{a:[1,'x'],b:{}}}}",
         head + R"({"a":[1,"x"],"b":{}}})"},
        {"{jsonrpc:'2.0',id:0x200000009,method:'instance_ping',params:{payload:0x1234567890abcdef,instId:0}}",
         head + "1311768467294899695}"},
    };
    for (const Case& c : cases) EXPECT_EQ(call(instance, c.message), c.answer) << c.message;
}

TEST_F(InstanceFixture, BuiltinDescriptions) {
    OpalInstance instance(&connection, "", 0);
    const std::string answer =
        call(instance,
             "{jsonrpc:'2.0',id:1,method:'instance_getFunctionInfo',params:{instId:0,prefix:'instance_'}}");
    // The searched text stops after the first sentence and leaves out the closing quote, so the
    // description may go on without breaking the test.
    EXPECT_NE(answer.find(
                  R"("instance_getProperties":{"description":"Gets detailed information about an instance.)"),
              std::string::npos);
    EXPECT_NE(answer.find(R"("instance_ping":{"description":"Ping instance.)"), std::string::npos);
    EXPECT_NE(
        answer.find(
            R"("payload":{"description":"Any value, returned unchanged.","type":"Value","optional":true})"),
        std::string::npos);
}

// The registry's list, with the properties of each entry.
const char kListAnswer[] =
    "result:[{instId:0,instName:'framework.GlobalInstance',properties:{pid:1}},"
    "{instId:2,instName:'component.top.cpu0',properties:{executesSoftware:true}},"
    "{instId:3,instName:'component.top.cpu1',properties:{executesSoftware:true}},"
    "{instId:5,instName:'component.top.a',properties:{}}]";

TEST_F(InstanceFixture, InstanceListAndLookups) {
    registrationAnswer(5, "component.top.a");
    // Component and instance name are given separately and joined with a dot, which makes
    // "component.top.a" in the registration request.
    OpalInstance instance(
        OpalInstanceSettings{&connection, "component", "top.a", OpalInstance::FLAG_THROW_ON_ERROR});
    EXPECT_NE(sentText(0).find(R"("instName":"component.top.a")"), std::string::npos);
    // The logger does not fetch the list. Until the list is cached, it makes a name from the id;
    // after the lookup below, the same call returns the real name.
    EXPECT_EQ(instance.logger.getInstanceName(2), "instance.2");

    answer(kListAnswer);
    // The first lookup that needs the list requests it, as message 3, and takes the one queued
    // answer.
    EXPECT_EQ(instance.getInstanceInfo(3).instName, "component.top.cpu1");
    EXPECT_NE(
        sentText(3).find(R"("method":"instanceRegistry_getList","params":{"instId":0,"getProperties":true})"),
        std::string::npos);
    // The list is cached: the lookups below send nothing.
    const size_t sent = connection.sink.messages.size();
    EXPECT_EQ(instance.getInstanceList().size(), 4u);
    EXPECT_EQ(instance.getCachedInstanceName(2), "component.top.cpu0");
    // For an id that is not in the list, the cached lookup returns an empty string, while
    // getInstanceName() below falls back to "instance.4".
    EXPECT_EQ(instance.getCachedInstanceName(4), "");
    EXPECT_EQ(instance.logger.getInstanceName(2), "component.top.cpu0");
    EXPECT_EQ(instance.getInstanceName(4), "instance.4");
    EXPECT_EQ(instance.getInstanceName(0), "framework.GlobalInstance");
    // Id 4 is a gap between the listed 3 and 5, and 6 lies just past the highest. The third, 1 <<
    // 40, would become the listed id 0 if it were cut to 32 bits.
    for (uint64_t unknown : {uint64_t{4}, uint64_t{6}, uint64_t{1} << 40}) {
        try {
            instance.getInstanceInfo(unknown);
            ADD_FAILURE() << unknown;
        } catch (const OpalErrorExceptionString& error) {
            EXPECT_EQ(error.getErrorCode(), E_unknown_instance_id);
            EXPECT_EQ(error.getMessage(), "Unknown instance id");
        }
    }
    // "cores" is not matched against names: none of them contains it. It selects the two entries
    // whose executesSoftware is true.
    EXPECT_EQ(instance.findInstances("cores").size(), 2u);
    EXPECT_EQ(instance.getInstanceIdByPattern("*.cpu1"), 3u);
    EXPECT_EQ(instance.getInstanceInfoByPattern("component.top.cpu0").properties.count("executesSoftware"),
              1u);
    struct Refusal {
        const char* pattern;
        std::string message;
    };
    // A lookup by pattern needs exactly one match. No match and two matches give the same error
    // code, so only the message tells them apart.
    const Refusal refusals[] = {
        {"nothing*", "No instance matched the pattern 'nothing*'"},
        {"cores", "More than one instance matched the pattern 'cores'"},
    };
    for (const Refusal& r : refusals) {
        try {
            instance.getInstanceIdByPattern(r.pattern);
            ADD_FAILURE() << r.pattern;
        } catch (const OpalErrorExceptionString& error) {
            EXPECT_EQ(error.getErrorCode(), E_unknown_instance_name);
            EXPECT_EQ(error.getMessage(), r.message);
        }
    }
    // The failed lookups did not fetch the list again either; an unknown id or pattern is answered
    // from the cache.
    EXPECT_EQ(connection.sink.messages.size(), sent);

    instance.getInstanceCache(3);
    EXPECT_EQ(instance.instanceCaches.size(), 1u);
    // Drops both the per-instance caches and the instance list. The cached lookup below then finds
    // nothing and does not refetch, whereas getInstanceName() requests the list once more.
    instance.clearCachedInstanceData();
    EXPECT_TRUE(instance.instanceCaches.empty());
    EXPECT_EQ(instance.getCachedInstanceName(2), "");
    answer(kListAnswer);
    EXPECT_EQ(instance.getInstanceName(2), "component.top.cpu0");
    EXPECT_EQ(connection.sink.messages.size(), sent + 1);
    departureAnswers();
}

TEST_F(InstanceFixture, NamesWithoutARegistry) {
    OpalInstance instance(nullptr, "", 0);
    // Id 0 has a fixed name that is known without a list. Other ids get the "instance." form when
    // there is no connection to ask.
    EXPECT_EQ(instance.getInstanceName(0), "framework.GlobalInstance");
    EXPECT_EQ(instance.getInstanceName(17), "instance.17");
}

TEST_F(InstanceFixture, PendingMessagesAndRequestChannels) {
    OpalInstance unconnected(nullptr, "", 0);
    EXPECT_EQ(unconnected.processPendingMessages(), E_ok);
    callSemihostingHandler(unconnected);

    registrationAnswer(5, "component.a");
    OpalInstance instance(&connection, "component.a", 0);
    // The first member is the code the connection returns for this wait, and
    // processPendingMessages() passes it on to its caller.
    connection.script.push_back({E_io_error, {}, ""});
    EXPECT_EQ(instance.processPendingMessages(), E_io_error);
    connection.script.push_back({E_ok, {}, ""});
    callSemihostingHandler(instance);
    // The three true entries are the registration's requests, which wait for their answers. The
    // two false ones are processPendingMessages() and the semihosting handler, which only look for
    // what has already arrived. The calls on the unconnected instance left no entry.
    EXPECT_EQ(connection.waits, (std::vector<bool>{true, true, true, false, false}));

    const std::string refusal = "error:{code:" + std::to_string(E_io_error) + ",message:'no'}";
    OpalOutgoingRequest event;
    event.beginRequest("f", 3);
    answer(refusal);
    // The same refusal is handled in two ways: the Event channel returns false and stores the
    // code, while the default channel below throws, even though the instance was built with flags
    // 0.
    EXPECT_FALSE(instance.sendRequest(event, OpalRequestChannel::Event));
    EXPECT_EQ(event.errorCode, E_io_error);
    OpalOutgoingRequest raising;
    raising.beginRequest("f", 3);
    answer(refusal);
    EXPECT_THROW(instance.sendRequest(raising), OpalErrorExceptionRequest);
    answer("result:12");
    // Starts at 0 so that the 12 found afterwards must have come from the answer.
    uint64_t esId = 0;
    OpalEventStreamCreateArgs args;
    args.evSrcId = 1;
    args.ecInstId = 5;
    EXPECT_EQ(writeEventStreamCreateArgs(instance, 0, esId, args), E_ok);
    EXPECT_EQ(esId, 12u);
    EXPECT_EQ(identity(&instance), &instance);
    departureAnswers();
}

TEST_F(InstanceFixture, AdoptedIdSendsNothingOnDestruction) {
    {
        OpalInstance global(nullptr, "framework.GlobalInstance", 0);
        global.setConnectionInterface(&connection);
        // Adopting sets the id and channel directly, without asking a registry. The caller
        // registers the channel itself, so the connection has to be set by then for the instance
        // to send anything.
        global.adoptInstanceId(0, connection.registerChannel(&global.functionDecoder));
        // An adopted id does not count as registered, and that is why destruction sends no
        // unregistration. Requests still work, with 0 in the upper half of their ids.
        EXPECT_FALSE(global.isRegistered());
        EXPECT_EQ(global.getInstName(), "framework.GlobalInstance");
        EXPECT_EQ(global.properties.at("instName").getAsString(), "framework.GlobalInstance");
        EXPECT_EQ(global.properties.at("instId").getAsU64(), 0u);
        answer("result:null");
        OpalOutgoingRequest request;
        request.beginRequest("f", 3);
        EXPECT_TRUE(global.sendRequest(request));
        EXPECT_EQ(request.requestId >> 32, 0u);
    }
    EXPECT_EQ(connection.sink.messages.size(), 1u);
    // The destructor gives the channel back even though it sends nothing. The one recorded message
    // is the request "f".
    EXPECT_EQ(connection.unregistered, std::vector<uint64_t>{1});
}

TEST(InstanceInfoWriter, ReadsBackWithAndWithoutProperties) {
    InstanceInfo bare;
    // Wider than 32 bits, so an id cut short in writing or reading would show up in the
    // comparison.
    bare.instId = 0x1234567890ULL;
    bare.instName = "component.top.a";
    InstanceInfo full = bare;
    full.properties["pid"] = OpalValue::fromU64(7);
    full.properties["executesSoftware"] = OpalValue::fromBool(true);
    for (const InstanceInfo* info : {&bare, &full}) {
        OpalWordJsonWriter writer;
        writeInstanceInfo(writer, *info);
        const std::string text = wordJsonToJsonText(writer.data(), Compact);
        // Empty properties are left out of the text altogether, not written as an empty object, so
        // the reader must accept an entry without that member.
        EXPECT_EQ(text.find("properties") != std::string::npos, !info->properties.empty()) << text;
        // The reader works on the writer's own buffer, so the writer must stay alive and unchanged
        // until reading is done.
        OpalWordJsonReader reader(writer.data(), writer.data() + writer.size());
        InstanceInfo back;
        readInstanceInfo(reader, back);
        // Reading must consume exactly what was written; words left over would be misread as the
        // next value when entries follow one another.
        EXPECT_TRUE(reader.atEnd());
        EXPECT_EQ(back.instId, info->instId);
        EXPECT_EQ(back.instName, info->instName);
        EXPECT_EQ(back.properties.size(), info->properties.size());
        if (!info->properties.empty()) {
            EXPECT_TRUE(back.properties.at("executesSoftware").getAsBool());
        }
    }
}

// --- Proxy functions through a registered instance ---------------------------

class ProxyFixture : public InstanceFixture {
protected:
    // Uses up messages 0 to 2, so the first message a test causes has index 3.
    void SetUp() override {
        registrationAnswer(5, "component.proxy");
        proxy =
            std::make_unique<OpalInstance>(&connection, "component.proxy", OpalInstance::FLAG_THROW_ON_ERROR);
    }
    // The order matters: the answers are queued first, the reset then consumes them in the proxy's
    // destructor, and the base class checks last that none is left.
    void TearDown() override {
        departureAnswers();
        proxy.reset();
        InstanceFixture::TearDown();
    }
    // The target's answer to "instance_getFunctionInfo".
    static std::string described(const std::string& name) {
        return "result:{" + name +
               ":{description:'Remote.',args:{instId:{type:'NumberU64'},x:{type:'String',description:'',"
               "optional:false}},errors:['E_io_error'],retval:{type:'Null'}}}";
    }
    // The registration returns once it has asked the target; the target's
    // answer, delivered after, completes it.
    std::string registerProxy(const std::string& params, const std::string& targetAnswer) {
        // Serves both as the starting count and as the index of the question to the target, which
        // is the first message sent from here on. The final answer to the caller is the second.
        const size_t before = connection.sink.messages.size();
        call(*proxy,
             "{jsonrpc:'2.0',id:0x200000009,method:'instance_registerProxyFunction',params:{instId:5," +
                 params + "}}");
        answerTheTarget(targetAnswer, before);
        EXPECT_EQ(connection.sink.messages.size(), before + 2);
        return compactText(connection.sink.messages.back());
    }
    // Delivers the target's answer to the request sent as message askIndex.
    void answerTheTarget(const std::string& targetAnswer, size_t askIndex) {
        // Word 1 of a message holds its request id. The response must repeat it, or the proxy
        // could not match the answer to the registration that waits for it.
        const Words response = responseWords(connection.sink.messages.at(askIndex)[1], targetAnswer);
        proxy->functionDecoder.opalHandleMessage(response.data());
    }
    // The id is fixed to 0x200000009, so this fits only answers to requests sent with that id.
    std::string errorAnswer(OpalErrorCode code, const std::string& message) {
        return R"({"jsonrpc":"2.0","id":8589934601,"error":{"code":)" + std::to_string(code) +
               R"(,"message":")" + message + "\"}}";
    }

    // Held by pointer so that TearDown can destroy it at a chosen moment, before the check for
    // unused answers.
    std::unique_ptr<OpalInstance> proxy;
    const std::string okNull = R"({"jsonrpc":"2.0","id":8589934601,"result":null})";
};

TEST_F(ProxyFixture, RegistersTheTargetsDescriptionAndForwardsCalls) {
    EXPECT_EQ(registerProxy("name:'remote_f',targetInstId:7", described("remote_f")), okNull);
    // A reference into the recorded messages, which are kept in a vector. It is used up before the
    // next call, since recording another message may move the elements.
    const Words& ask = connection.sink.messages.at(3);
    EXPECT_EQ(ask[2], 7u);
    EXPECT_NE(compactText(ask).find(
                  R"("method":"instance_getFunctionInfo","params":{"instId":7,"prefix":"remote_f"})"),
              std::string::npos);

    // The proxy answers from the description it stored at registration: call() expects a single
    // message, so the target is not asked again.
    const std::string listed = call(
        *proxy, "{jsonrpc:'2.0',id:1,method:'instance_getFunctionInfo',params:{instId:5,prefix:'remote_f'}}");
    // The stored description is listed in a shorter form: the empty description of x, its
    // optional:false and the errors list from the target's answer do not appear.
    EXPECT_NE(listed.find(R"("remote_f":{"description":"Remote.","args":{"instId":{"type":"NumberU64"},)"
                          R"("x":{"type":"String"}},"retval":{"type":"Null"}})"),
              std::string::npos)
        << listed;

    const Words forward =
        messageWords("{jsonrpc:'2.0',id:0x200000010,method:'remote_f',params:{instId:5,x:'y'}}");
    proxy->functionDecoder.opalHandleMessage(forward.data());
    const Words& forwarded = connection.sink.messages.back();
    // Must hold before the loop, which indexes the forwarded message by the length of the
    // original.
    ASSERT_EQ(forwarded.size(), forward.size());
    for (size_t i = 0; i < forward.size(); ++i) {
        // The target and the value of "instId", after the two-word method name.
        EXPECT_EQ(forwarded[i], (i == 2 || i == 8) ? 7 : forward[i]) << "word " << i;
    }

    const std::string unregister =
        "{jsonrpc:'2.0',id:0x200000009,method:'instance_unregisterProxyFunction',params:{instId:5,name:'"
        "remote_f'}}";
    EXPECT_EQ(call(*proxy, unregister), okNull);
    EXPECT_FALSE(proxy->functionDecoder.hasFunction("remote_f"));
    // The first call removed the function, so the same request now fails; a name can be
    // unregistered once per registration.
    EXPECT_EQ(
        call(*proxy, unregister),
        errorAnswer(E_unknown_function_name, "function was not previously registered as proxy function"));
}

TEST_F(ProxyFixture, TargetsAndTheirRefusals) {
    const std::string unknownTarget =
        "error:{code:" + std::to_string(E_unknown_instance_id) + ",message:'gone'}";
    struct Case {
        std::string params;
        std::string targetAnswer;
        uint64_t target;
        std::string answer;
    };
    // An error from the target keeps its code but gets the proxy's own message. An empty result
    // means that the target does not know the function. The last message has two spaces because
    // the empty name stands between them.
    const Case cases[] = {
        // The default target is the caller, instance 2.
        {"name:'f'", described("f"), 2, okNull},
        {"name:'g',targetInstId:7", unknownTarget, 7,
         errorAnswer(E_unknown_instance_id, "error getting function info for proxy function")},
        {"name:'h',targetInstId:7", "result:{}", 7,
         errorAnswer(E_unknown_function_name, "proxy function h not known in target instance")},
        {"name:''", "result:{}", 2,
         errorAnswer(E_unknown_function_name, "proxy function  not known in target instance")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registerProxy(c.params, c.targetAnswer), c.answer) << c.params;
        // The last message is the answer to the caller, so the question to the target is the one
        // before it.
        const Words& ask = connection.sink.messages.at(connection.sink.messages.size() - 2);
        EXPECT_EQ(ask[2], c.target) << c.params;
        // With an empty name the question carries no prefix argument at all.
        EXPECT_EQ(compactText(ask).find("prefix") != std::string::npos, c.params != "name:''") << c.params;
    }

    // A notification's default target is instance 0.
    const Words notification =
        messageWords("{jsonrpc:'2.0',method:'instance_registerProxyFunction',params:{instId:5,name:'n'}}");
    // A notification has no request id, hence no upper half from which a caller could be taken as
    // the default target.
    proxy->functionDecoder.opalHandleMessage(notification.data());
    answerTheTarget(described("n"), connection.sink.messages.size() - 1);
    EXPECT_EQ(connection.sink.messages.at(connection.sink.messages.size() - 2)[2], 0u);
    EXPECT_TRUE(proxy->functionDecoder.hasFunction("n"));
}

TEST_F(ProxyFixture, ARegistrationOfANameWhoseRegistrationWaitsFails) {
    // The first registration returns once it has asked its target; the
    // second of the same name arrives before the target's answer.
    call(*proxy,
         "{jsonrpc:'2.0',id:0x200000009,method:'instance_registerProxyFunction',"
         "params:{instId:5,name:'f',targetInstId:7}}");
    // Sent by instance 3, which would also be its default target. The name is already claimed by
    // the waiting registration, so the refusal is the one message sent and no target is asked.
    call(*proxy,
         "{jsonrpc:'2.0',id:0x300000001,method:'instance_registerProxyFunction',params:{instId:5,name:'f'}}");
    // The question is message 3 and no longer the last one, because the refusal of the second
    // registration came after it as message 4.
    answerTheTarget(described("f"), 3);
    const std::vector<Words>& sent = connection.sink.messages;
    ASSERT_EQ(sent.size(), 6u);
    // The refusal goes to the second caller: 0x300000001 is 3 * 4294967296 + 1 = 12884901889. The
    // first registration is not disturbed and succeeds afterwards as message 5.
    EXPECT_EQ(
        compactText(sent[4]),
        R"({"jsonrpc":"2.0","id":12884901889,"error":{"code":)" +
            std::to_string(E_function_already_registered) +
            R"(,"message":"function was already registered, either as a proxy or a non-proxy function"}})");
    EXPECT_EQ(compactText(sent[5]), okNull);
    EXPECT_TRUE(proxy->functionDecoder.hasFunction("f"));
}

}  // namespace
