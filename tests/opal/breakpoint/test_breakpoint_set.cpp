// breakpoint_set and the listing functions: the arguments by type, the
// checks with their answers, the ids, the records as listed, and the
// declared conditions.
#include <gtest/gtest.h>

#include <unistd.h>

#include "opal/records/opal_function_arg_info.h"
#include "opal/records/opal_record_codec.h"
#include "tests/opal/breakpoint/breakpoint_test_support.h"

namespace {

using namespace opal_breakpoint_test;

// text with every "$C" replaced by the client's instId.
std::string withClient(std::string text, uint64_t client) {
    // Searching again from the front ends because the inserted decimal digits hold no "$C". With
    // client 2, "instId":$C becomes "instId":2, and a text such as "[]" comes back unchanged.
    for (size_t at = text.find("$C"); at != std::string::npos; at = text.find("$C"))
        text.replace(at, 2, std::to_string(client));
    return text;
}

// Each row sends one breakpoint_set and then reads the list back. The expected texts hold $C
// because the client's instId is known only once the row's fixture exists.
TEST(BreakpointSet, AnswersAndListedRecordsByCase) {
    const struct {
        const char* label;
        // The texts use unquoted keys, single quotes and hex numbers, while the answers are strict
        // JSON in decimal: 0x100 is listed as 256, 0xE7 as 231, and noCallback:1 as true.
        const char* params;
        // What the component's set delegate returns. It is E_ok in the rows refused by an argument
        // check, so their error can't come from the delegate; only the last row makes the delegate
        // itself refuse.
        OpalErrorCode delegateResult;
        // Compared as a whole: the new bptId on success, otherwise the error name, a colon, the
        // message and, for some errors, a JSON object naming the argument or condition.
        const char* answer;
        // breakpoint_getList afterwards, $C the client's instId.
        const char* listed;
    } cases[] = {
        {"code, size absent", "{type:'code',address:0x100,spaceId:0}", E_ok, "0",
         R"([{"bptId":0,"instId":$C,"type":"code","address":256,"spaceId":0,"size":0}])"},
        {"code ignores rwMode and rscId", "{type:'code',address:8,spaceId:1,size:4,rwMode:'x',rscId:3}", E_ok,
         "0", R"([{"bptId":0,"instId":$C,"type":"code","address":8,"spaceId":1,"size":4}])"},
        {"data with flags",
         "{type:'data',address:0x100,spaceId:0,size:4,rwMode:'w',dontStop:true,noCallback:1}", E_ok, "0",
         R"([{"bptId":0,"instId":$C,"type":"data","address":256,"spaceId":0,"size":4,"rwMode":"w",)"
         R"("dontStop":true,"noCallback":true}])"},
        {"data rwMode empty", "{type:'data',address:0,spaceId:0,rwMode:''}", E_ok, "0",
         R"([{"bptId":0,"instId":$C,"type":"data","address":0,"spaceId":0,"size":0}])"},
        {"register ignores address", "{type:'register',rscId:3,rwMode:'r',address:5}", E_ok, "0",
         R"([{"bptId":0,"instId":$C,"type":"register","rwMode":"r","rscId":3}])"},
        {"opcode",
         "{type:'opcode',opcodeInfo:{pattern:0xE7,mask:0xFF,instructionSet:'T32'},conditions:{signed:-2}}",
         E_ok, "0",
         R"([{"bptId":0,"instId":$C,"type":"opcode","conditions":{"signed":-2},)"
         R"("opcodeInfo":{"pattern":231,"mask":255,"instructionSet":"T32"}}])"},
        {"declared condition", "{type:'code',address:1,spaceId:0,conditions:{minCount:5}}", E_ok, "0",
         R"([{"bptId":0,"instId":$C,"type":"code","address":1,"spaceId":0,"size":0,"conditions":{"minCount":5}}])"},
        {"action without esId, and no stream 0",
         "{type:'code',address:1,spaceId:0,action:{action:'eventStream_'}}", E_ok,
         "E_unsupported_argument_combination: The action's esId must name an event stream of the caller on "
         "this instance",
         "[]"},
        {"type case", "{type:'Code',address:1,spaceId:0}", E_ok,
         "E_unsupported_breakpoint_type: Breakpoint type must be one of: code, data, register or opcode",
         "[]"},
        {"opcode without opcodeInfo", "{type:'opcode'}", E_ok,
         R"(E_missing_mandatory_argument: Missing mandatory argument. {"name":"opcodeInfo"})", "[]"},
        {"opcodeInfo without mask", "{type:'opcode',opcodeInfo:{pattern:1,instructionSet:'A'}}", E_ok,
         R"(E_missing_mandatory_argument: Missing mandatory argument. {"name":"mask"})", "[]"},
        {"type not a string", "{type:5}", E_ok,
         R"(E_argument_type_mismatch: Value is not a string. {"name":"type"})", "[]"},
        {"data rwMode x", "{type:'data',address:1,spaceId:0,rwMode:'x'}", E_ok,
         R"(E_invalid_rwMode: The rwMode must be one of: r, w, rw or "")", "[]"},
        {"register rwMode x", "{type:'register',rscId:1,rwMode:'x'}", E_ok,
         R"(E_invalid_rwMode: The rwMode must be one of: r, w, rw or "")", "[]"},
        {"action without underscore", "{type:'code',address:1,spaceId:0,action:{action:'eventStream'}}", E_ok,
         "E_unsupported_argument_combination: The action must be eventStream_*", "[]"},
        {"undeclared condition", "{type:'code',address:1,spaceId:0,conditions:{minCount:1,nope:1}}", E_ok,
         R"(E_invalid_breakpoint_condition: Invalid breakpoint condition {"name":"nope"})", "[]"},
        {"NumberU64 for NumberS64", "{type:'code',address:1,spaceId:0,conditions:{signed:5}}", E_ok,
         R"(E_invalid_breakpoint_condition: Breakpoint condition has invalid type )"
         R"({"name":"signed","expectedType":"NumberS64"})",
         "[]"},
        {"condition of another type", "{type:'code',address:1,spaceId:0,conditions:{onlyData:true}}", E_ok,
         R"(E_invalid_breakpoint_condition: Breakpoint condition is not valid for this breakpoint type )"
         R"({"name":"onlyData","bptType":"code"})",
         "[]"},
        {"interception, callback 0",
         "{type:'code',address:1,spaceId:0,interceptionParams:{interception:true,callback:0,userData:1}}",
         E_ok, "E_error_setting_breakpoint: Intercept callback is nullptr when interception is enabled",
         "[]"},
        {"interception off, callback 0",
         "{type:'code',address:1,spaceId:0,interceptionParams:{interception:false,callback:0,userData:1}}",
         E_ok, "0", R"([{"bptId":0,"instId":$C,"type":"code","address":1,"spaceId":0,"size":0}])"},
        {"delegate refuses", "{type:'code',address:1,spaceId:0}", E_error_setting_breakpoint,
         "E_error_setting_breakpoint: Fail to set the breakpoint", "[]"},
    };
    for (const auto& c : cases) {
        // A new fixture for each row keeps the id table empty, which is why an accepted row
        // answers 0 and lists a single record.
        BreakpointFixture f;
        f.component.setResult = c.delegateResult;
        EXPECT_EQ(f.set(c.params).text, c.answer) << c.label;
        // The list is read after refusals too: a set that failed but left its record behind would
        // show up here instead of "[]".
        EXPECT_EQ(f.call("breakpoint_getList").text, withClient(c.listed, f.client.getInstId())) << c.label;
    }
}

// The delegate gets the record itself and may change it, and the changed record is the one stored.
// The request names no rwMode, so the "w" found afterwards can only come from the delegate.
TEST(BreakpointSet, TheSetDelegatesRecordIsKept) {
    BreakpointFixture f;
    f.component.emptyRwModeBecomes = "w";
    f.setId("{type:'data',address:0x100,spaceId:0}");
    EXPECT_EQ(f.breakpoints.getBreakpointInfo(0)->rwMode, "w");
}

// Freed ids are handed out again before the table grows. The test first frees two ids by deletion,
// then lets the delegate refuse a set that took a reused id and one that needed a new id.
TEST(BreakpointSet, IdsAreReusedLastFreedFirstAlsoAfterARefusedSet) {
    BreakpointFixture f;
    const std::string code = "{type:'code',address:1,spaceId:0}";
    EXPECT_EQ(f.setId(code), 0u);
    EXPECT_EQ(f.setId(code), 1u);
    EXPECT_EQ(f.setId(code), 2u);
    // Freeing 1 and then 0 makes 0 the last one freed, so the next set answers 0. Handing them out
    // in the order they were freed would answer 1.
    EXPECT_EQ(f.call("breakpoint_delete", "{bptId:1}").text, "null");
    EXPECT_EQ(f.call("breakpoint_delete", "{bptId:0}").text, "null");
    EXPECT_EQ(f.setId(code), 0u);

    // Only id 1 is free now. The refused set must give it back, or the next accepted set would
    // answer 3 instead of 1.
    f.component.setResult = E_not_implemented;
    EXPECT_EQ(f.set(code).code, E_not_implemented);
    f.component.setResult = E_ok;
    EXPECT_EQ(f.setId(code), 1u);
    // Ids 0, 1 and 2 are in use, so this set has to add slot 3 before the delegate refuses. The
    // table keeps its four slots, and the next set takes slot 3 rather than adding a fifth.
    f.component.setResult = E_not_implemented;
    EXPECT_EQ(f.set(code).code, E_not_implemented);
    EXPECT_EQ(f.breakpoints.tableSize(), 4u) << "a refused new id leaves a free slot";
    f.component.setResult = E_ok;
    EXPECT_EQ(f.setId(code), 3u);
    // The list follows the ids and not the order of setting, which for the surviving breakpoints
    // was 2, 0, 1, 3.
    EXPECT_EQ(f.listedIds(), (std::vector<uint64_t>{0, 1, 2, 3}));
}

TEST(BreakpointSet, DeleteAndGetListRefuseIdsNotInUse) {
    BreakpointFixture f;
    f.setId("{type:'code',address:1,spaceId:0}");
    f.setId("{type:'register',rscId:7}");
    EXPECT_EQ(f.call("breakpoint_delete", "{bptId:0}").text, "null");
    // With two slots in the table, 0 is a slot that was freed, 2 is the first id past the end, and
    // the largest 64-bit value would wrap to 0 if a bounds check added one to it.
    for (const char* id : {"0", "2", "0xFFFFFFFFFFFFFFFF"}) {
        EXPECT_EQ(f.call("breakpoint_delete", std::string("{bptId:") + id + "}").text,
                  "E_unknown_breakpoint_id: Unknown breakpoint id")
            << id;
        EXPECT_EQ(f.call("breakpoint_getList", std::string("{bptId:") + id + "}").text,
                  "E_unknown_breakpoint_id: Unknown breakpoint id")
            << id;
    }
    // Breakpoint 1 is untouched by the refused calls. Its record has no rwMode although the
    // function declares "rw" as the default: an absent mode is stored empty and left out of the
    // list.
    EXPECT_EQ(f.call("breakpoint_getList", "{bptId:1}").text,
              withClient(R"([{"bptId":1,"instId":$C,"type":"register","rscId":7}])", f.client.getInstId()));

    // From here the component refuses to delete breakpoint 1. The record must then stay, or the
    // client would lose the id of a breakpoint that is still set.
    f.component.refusedDeletes = {1};
    EXPECT_EQ(f.call("breakpoint_delete", "{bptId:1}").text,
              "E_error_deleting_breakpoint: Failed to delete the breakpoint");
    EXPECT_EQ(f.listedIds(), std::vector<uint64_t>{1});
}

// A request that expects no response carries no caller to record, so the breakpoint is listed with
// instId 0 instead of the client's id.
TEST(BreakpointSet, ANotificationRecordsInstanceZero) {
    BreakpointFixture f;
    OpalOutgoingRequest request;
    request.beginRequest("breakpoint_set", f.target.getInstId());
    request.getParams().addString(OpalPreEncodedKey("type"), "register");
    request.getParams().addU64(OpalPreEncodedKey("rscId"), 2);
    // Has to be cleared before sending, since this flag is what turns the request into a
    // notification.
    request.expectsResponse = false;
    f.client.reportingCaller.sendRequest(request);
    // Lets requests waiting for this thread run, so that the breakpoint exists before the list is
    // read.
    f.services.router.drainCurrentThread();
    EXPECT_EQ(f.call("breakpoint_getList").text, R"([{"bptId":0,"instId":0,"type":"register","rscId":2}])");
}

// Condition names come from outside and go into the JSON data of the error, so quotes and
// backslashes in them must be escaped. Pasted in raw, the first name would close its string early
// and add a second member "y" with the value "z".
TEST(BreakpointSet, ConditionErrorDataIsJsonWhateverTheName) {
    BreakpointFixture f;
    // Declared for data breakpoints only. The code breakpoint below passes a string, which fits
    // the declared type, so the breakpoint type is the one thing left to refuse.
    f.breakpoints.addCondition("a\"b\\c", "String", "", {"data"});
    const Answer undeclared = f.set(R"({type:'code',address:1,spaceId:0,conditions:{"x\",\"y\":\"z":1}})");
    EXPECT_EQ(undeclared.text,
              R"(E_invalid_breakpoint_condition: Invalid breakpoint condition {"name":"x\",\"y\":\"z"})");
    const Answer wrongType = f.set(R"({type:'code',address:1,spaceId:0,conditions:{"a\"b\\c":'v'}})");
    EXPECT_EQ(wrongType.text, R"(E_invalid_breakpoint_condition: Breakpoint condition is not valid for this )"
                              R"(breakpoint type {"name":"a\"b\\c","bptType":"code"})");
}

// The callback is an address in the caller's process, so a caller whose "pid" differs from this
// process is refused. A caller without a "pid" is accepted.
TEST(BreakpointSet, InterceptionByThePidOfAnInProcessCaller) {
    const struct {
        const char* label;
        // The client's "pid" in the target's instance list; -1: none.
        int64_t pid;
        const char* answer;
    } cases[] = {
        {"no pid", -1, "0"},
        {"this process", ::getpid(), "0"},
        {"another process", ::getpid() + 1,
         "E_error_setting_breakpoint: Intercept feature is not supported for out-of-process request"},
    };
    for (const auto& c : cases) {
        BreakpointFixture f;
        // Fetched first so that the target's list has the client's entry, which is edited below.
        f.target.getInstanceList();
        // The cast gives write access to the entry the target itself looks up; changing a copy
        // would have no effect on the check.
        InstanceInfo& client = const_cast<InstanceInfo&>(f.target.getInstanceInfo(f.client.getInstId()));
        // Erased in every row, so that the -1 row really has no "pid" whatever the client
        // registered with.
        client.properties.erase("pid");
        if (c.pid >= 0) client.properties["pid"] = OpalValue::fromU64(static_cast<uint64_t>(c.pid));
        // Callback 7 is not zero and so passes the null check. It is stored and compared as a
        // number here; no row hits the breakpoint.
        EXPECT_EQ(f.set("{type:'code',address:1,spaceId:0,interceptionParams:{interception:true,callback:7,"
                        "userData:9}}")
                      .text,
                  c.answer)
            << c.label;
        // A refused set leaves no record 0 to look at.
        if (std::string(c.answer) == "0") {
            const BreakpointInfo& info = *f.breakpoints.getBreakpointInfo(0);
            EXPECT_EQ(std::make_tuple(info.interception, info.callback, info.userData),
                      std::make_tuple(true, 7u, 9u))
                << c.label;
        }
    }
}

// An empty type means no filter, like an absent one. A condition declared without bptTypes, such
// as signed, appears only in the unfiltered list and is left out once a type is named, even though
// an opcode breakpoint can be set with it.
TEST(BreakpointSet, AdditionalConditionsFilteredByType) {
    BreakpointFixture f;
    const char* minCount =
        R"({"name":"minCount","type":"NumberU64","description":"Hit only above this count.",)"
        R"("bptTypes":["code","data"]})";
    const char* isSigned = R"({"name":"signed","type":"NumberS64","description":"A signed limit."})";
    const char* onlyData =
        R"({"name":"onlyData","type":"Boolean","description":"A data flag.","bptTypes":["data"]})";
    const struct {
        const char* params;
        std::string answer;
    } cases[] = {
        {"{}", std::string("[") + minCount + "," + isSigned + "," + onlyData + "]"},
        {"{type:''}", std::string("[") + minCount + "," + isSigned + "," + onlyData + "]"},
        {"{type:'data'}", std::string("[") + minCount + "," + onlyData + "]"},
        {"{type:'register'}", "[]"},
        {"{type:'Data'}",
         "E_unsupported_breakpoint_type: Cannot get conditions for unrecognised breakpoint type."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.call("breakpoint_getAdditionalConditions", c.params).text, c.answer) << c.params;
}

// Turns each function's JSON description into one line of name:type, with "?" for an optional
// argument and "=" before a default, as in syncEc:Boolean?=false. The arguments come in name order
// and each is followed by a space, also the last.
TEST(BreakpointSet, TheFunctionsAreDescribedWithTheirDeclaredArguments) {
    const char* const expected[] = {
        "action:BreakpointAction? address:NumberU64? conditions:Map[String]Value? dontStop:Boolean? "
        "instId:NumberU64 "
        "noCallback:Boolean? rscId:NumberU64? rwMode:String?=\"rw\" size:NumberU64? spaceId:NumberU64? "
        "syncEc:Boolean?=false type:String ",
        "bptId:NumberU64 instId:NumberU64 ",
        "bptId:NumberU64? instId:NumberU64 ",
        "instId:NumberU64 type:String? ",
    };
    const char* const names[] = {"breakpoint_set", "breakpoint_delete", "breakpoint_getList",
                                 "breakpoint_getAdditionalConditions"};
    // The two arrays above and kFunctions are matched by index, so a function that is added or
    // moved needs the same change in both arrays.
    for (size_t i = 0; i < 4; ++i) {
        const OpalAddonFunction<OpalInstanceBreakpoint>& function = OpalInstanceBreakpoint::kFunctions[i];
        EXPECT_STREQ(function.name, names[i]);
        OpalWordJsonWriter words;
        // The description is JSON text, while the record reader works on the word form, so it is
        // parsed into words first. The writer owns those words and must live as long as the
        // reader.
        OpalJsonParser().parseInto(function.description, words);
        OpalWordJsonReader reader(words.data(), words.data() + words.size());
        OpalWordJsonObjectReader object = reader.beginObject();
        FunctionArgInfoMap args;
        readMandatoryMember(object, OpalPreEncodedKey("args"),
                            [&](OpalWordJsonReader& r) { readFunctionArgInfoMap(r, args); });
        std::string line;
        for (const auto& [name, info] : args) {
            line += name + ":" + info.type + (info.optional ? "?" : "");
            // A null default stands for no default at all and is not printed.
            if (info.defval.getType() != OpalValue::Null) line += "=" + info.defval.toJsonText(Compact);
            line += " ";
        }
        EXPECT_EQ(line, expected[i]) << function.name;
    }
}

}  // namespace
