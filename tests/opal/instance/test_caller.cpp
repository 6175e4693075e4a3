/*
 * Checks OpalCaller from both ends: the text of the requests it sends and what it makes of the
 * answers. Each test queues answers in the script of a ConnectedSender, makes its calls through a
 * caller on that sender, then compares the returned code, the output arguments and the requests
 * kept by the sink. Script steps are used up in call order, and each answers the last request
 * sent, so a script needs one answer per expected request. The flag given to OpalCaller decides
 * whether an error answer is thrown or returned as a code.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_value.h"
#include "opal/instance/opal_caller.h"
#include "opal/msg/opal_request_open.h"
#include "tests/opal/instance/opal_test_fakes.h"

using namespace opal::r0main;
using namespace opal_instance_test;

namespace {

// "method(params)" of a sent request, the params in the annotated one-line
// form ("a:1, b:\"x\"", numbers from 10 with their hexadecimal form).
std::string callText(const Words& message) {
    OpalWordJsonReader reader(message.data(), message.data() + message.size());
    OpalWordJsonRequestReader request = openRequest(reader);
    return request.getMethodName() + "(" + annotatedParamsText(request) + ")";
}

// The sink keeps the requests of the whole life of the rig, so index n is the nth call made on it,
// whichever caller made it.
std::vector<std::string> sentCalls(const ConnectedSender& rig) {
    std::vector<std::string> calls;
    for (const Words& message : rig.connection.sink.messages) calls.push_back(callText(message));
    return calls;
}

// The message goes between single quotes without escaping, so it must contain no single quote
// itself.
std::string errorBody(OpalErrorCode code, const std::string& message) {
    return "error:{code:" + std::to_string(static_cast<int>(code)) + ",message:'" + message + "'}";
}

// The ids leave a gap (0, then 2), so a follow-up call per instance shows whether it uses the
// listed id or the position in the list.
const char kTwoInstances[] =
    "result:[{instId:0, instName:'framework.GlobalInstance'}, {instId:2, instName:'component.a'}]";

}  // namespace

TEST(Caller, EventStreamCreateWritesItsArgumentsInOrderAndOnlyWhenSet) {
    const std::vector<std::string> fields = {"PC", "OP"};
    const std::vector<std::string> noFields;
    // The argument record takes the mode, the field lists and the options by address, so these
    // locals have to live until the last call below.
    EventCounterMode mode;
    mode.overflowStopSim = true;
    const std::map<std::string, OpalValue> options = {{"depth", OpalValue::fromU64(2)}};

    OpalEventStreamCreateArgs bare;
    bare.evSrcId = 3;
    bare.ecInstId = 5;
    OpalEventStreamCreateArgs stopOnly = bare;
    stopOnly.stop = true;
    OpalEventStreamCreateArgs emptyFields = bare;
    // A pointer to an empty list is an argument that is set: it is sent as fields:[], whereas the
    // bare record sends no fields member.
    emptyFields.fields = &noFields;
    OpalEventStreamCreateArgs full = bare;
    full.fields = &fields;
    full.ecFunc = "ec_i7INST";
    full.counter = true;
    full.startVal = 10;
    full.counterMode = &mode;
    full.disable = true;
    full.stop = true;
    full.syncEc = true;
    full.options = &options;
    full.minEsId = 4;
    full.isProxy = true;

    const struct {
        const char* name;
        const OpalEventStreamCreateArgs& args;
        const char* params;
    } cases[] = {
        {"bare", bare, "instId:7, evSrcId:3, ecInstId:5"},
        {"stop", stopOnly, "instId:7, evSrcId:3, ecInstId:5, stop:true"},
        {"empty field list", emptyFields, "instId:7, evSrcId:3, ecInstId:5, fields:[]"},
        {"everything", full,
         "instId:7, evSrcId:3, ecInstId:5, fields:[\"PC\", \"OP\"], ecFunc:\"ec_i7INST\", counter:true, "
         "startVal:10 /*0xau*/, counterMode:{overflowStopSim:true}, disable:true, stop:true, syncEc:true, "
         "options:{depth:2}, minEsId:4, isProxy:true"},
    };
    // A new rig per case keeps the sink to a single request, so the whole list can be compared
    // with one expected call.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedSender rig;
        rig.connection.script = {answer("result:42")};
        OpalCaller caller(&rig.sender, true);
        uint64_t esId = 0;
        EXPECT_EQ(caller.eventStream_create(7, esId, c.args), E_ok);
        EXPECT_EQ(esId, 42u);
        EXPECT_EQ(sentCalls(rig),
                  std::vector<std::string>{std::string("eventStream_create(") + c.params + ")"});
    }
}

TEST(Caller, FailedCallsReturnTheCodeAndLeaveTheOutputsAlone) {
    ConnectedSender rig;
    rig.connection.script = {answer(errorBody(E_unknown_event_source, "no such source")),
                             answer(errorBody(E_unknown_event_source, "no such source")),
                             answer(errorBody(E_unknown_instance_id, "Unknown instance id"))};
    OpalCaller reporting(&rig.sender, false);
    // The outputs start with values that no answer contains; finding 99 and "kept" afterwards
    // shows that a failed call wrote nothing to them.
    uint64_t esId = 99;
    OpalEventStreamCreateArgs args;
    EXPECT_EQ(reporting.eventStream_create(7, esId, args), E_unknown_event_source);
    EXPECT_EQ(esId, 99u);
    EventSourceInfo source;
    source.name = "kept";
    EXPECT_EQ(reporting.event_getEventSource(7, source, "INST"), E_unknown_event_source);
    EXPECT_EQ(source.name, "kept");
    EXPECT_EQ(reporting.eventStream_destroy(9, 4), E_unknown_instance_id);
    EXPECT_EQ(sentCalls(rig)[1], "event_getEventSource(instId:7, name:\"INST\")");
    EXPECT_EQ(sentCalls(rig)[2], "eventStream_destroy(instId:9, esId:4)");

    // The three calls above used up the first script. This answer equals the third one, so only
    // the caller's flag makes the difference between a returned code and an exception.
    rig.connection.script = {answer(errorBody(E_unknown_instance_id, "Unknown instance id"))};
    OpalCaller throwing(&rig.sender, true);
    EXPECT_THROW(throwing.eventStream_destroy(9, 4), OpalErrorExceptionRequest);
}

TEST(Caller, EventSourceIsReadFromTheAnswer) {
    ConnectedSender rig;
    rig.connection.script = {
        answer("result:{name:'INST',fields:[{name:'PC',type:'uint',size:8}],evSrcId:3}")};
    OpalCaller caller(&rig.sender, true);
    EventSourceInfo source;
    EXPECT_EQ(caller.event_getEventSource(7, source, "INST"), E_ok);
    EXPECT_EQ(source.name, "INST");
    EXPECT_EQ(source.evSrcId, 3u);
    // Stops the test when the list has another size, since the next line indexes its first
    // element.
    ASSERT_EQ(source.fields.size(), 1u);
    EXPECT_EQ(source.fields[0].name, "PC");
}

TEST(Caller, InstanceListWithoutPropertiesSendsThePrefixOnly) {
    ConnectedSender rig;
    rig.connection.script = {answer(kTwoInstances)};
    OpalCaller caller(&rig.sender, true);
    // The list starts with three entries and must end with two, which shows that the call replaces
    // the old contents instead of appending to them.
    std::vector<InstanceInfo> list(3);
    EXPECT_EQ(caller.instanceRegistry_getList(list, "component.", false), E_ok);
    EXPECT_EQ(sentCalls(rig),
              std::vector<std::string>{"instanceRegistry_getList(instId:0, prefix:\"component.\")"});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].instId, 2u);
    EXPECT_EQ(list[1].instName, "component.a");
}

// With properties wanted, the caller first asks the registry for them. If that is refused as an
// unsupported argument, it asks again without the argument and then fetches the properties per
// instance. The fetches also follow when the first answer is accepted but carries no properties.
TEST(Caller, InstanceListFetchesPropertiesOneByOneWhenTheRegistryRefusesThem) {
    const std::string refusal = errorBody(E_unsupported_argument_name, "Unsupported argument");
    const struct {
        const char* name;
        bool throwOnError;
        // One answer for each entry of calls, in the same order.
        std::vector<std::string> answers;
        OpalErrorCode expected;
        std::vector<std::string> calls;
        // The number of properties per listed instance. In the last case {1, 0} means that the
        // list is kept when a fetch fails: instance 0 has its property, instance 2 has none.
        std::vector<size_t> propertyCounts;
    } cases[] = {
        {"refused, throwing caller",
         true,
         {refusal, kTwoInstances, "result:{pid:1}", "result:{pid:2,x:3}"},
         E_ok,
         {"instanceRegistry_getList(instId:0, getProperties:true)", "instanceRegistry_getList(instId:0)",
          "instance_getProperties(instId:0)", "instance_getProperties(instId:2)"},
         {1, 2}},
        {"accepted with properties",
         true,
         {"result:[{instId:0, instName:'g', properties:{pid:1}}]"},
         E_ok,
         {"instanceRegistry_getList(instId:0, getProperties:true)"},
         {1}},
        {"accepted without properties",
         true,
         {"result:[{instId:0, instName:'g'}]", "result:{pid:1}"},
         E_ok,
         {"instanceRegistry_getList(instId:0, getProperties:true)", "instance_getProperties(instId:0)"},
         {1}},
        {"refused, then an empty list",
         false,
         {refusal, "result:[]"},
         E_ok,
         {"instanceRegistry_getList(instId:0, getProperties:true)", "instanceRegistry_getList(instId:0)"},
         {}},
        {"a property fetch fails",
         false,
         {refusal, kTwoInstances, "result:{pid:1}", errorBody(E_unknown_instance_id, "Unknown instance id")},
         E_unknown_instance_id,
         {"instanceRegistry_getList(instId:0, getProperties:true)", "instanceRegistry_getList(instId:0)",
          "instance_getProperties(instId:0)", "instance_getProperties(instId:2)"},
         {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectedSender rig;
        for (const std::string& body : c.answers) rig.connection.script.push_back(answer(body));
        OpalCaller caller(&rig.sender, c.throwOnError);
        std::vector<InstanceInfo> list;
        // An empty prefix is left out of the request. In the first case the caller throws on
        // errors, yet the refusal must not surface, because the retry deals with it.
        EXPECT_EQ(caller.instanceRegistry_getList(list, "", true), c.expected);
        EXPECT_EQ(sentCalls(rig), c.calls);
        std::vector<size_t> counts;
        for (const InstanceInfo& info : list) counts.push_back(info.properties.size());
        EXPECT_EQ(counts, c.propertyCounts);
    }
}

// An internal error does not start the retry without properties; the throwing caller passes it on
// from the first request.
TEST(Caller, InstanceListRefusalOfAnotherKindIsThrown) {
    ConnectedSender rig;
    rig.connection.script = {answer(errorBody(E_internal_error, "broken"))};
    OpalCaller caller(&rig.sender, true);
    std::vector<InstanceInfo> list;
    EXPECT_THROW(caller.instanceRegistry_getList(list, "", true), OpalErrorExceptionRequest);
}
