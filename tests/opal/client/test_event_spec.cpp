// Event specs: grammar, stream options, resolution against the sources the
// instances report, the errors and the help text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/instance/opal_event_spec_help.h"
#include "opal/json/opal_json_parser.h"
#include "tests/opal/client/client_test_support.h"

namespace {

using namespace opal_client_test;

// Instances 5 and 7 with cores' sources, 9 without a name; the client is
// instance 2.
struct EventSpecFixture {
    // The sources differ on purpose: OPCODE exists in core5's INST alone, so "*.INST(OPCODE)"
    // fails on core7. The unnamed instance is addressed with nothing in front of the dot, as in
    // ".LONE".
    EventSpecFixture() {
        core5.offerEventSources({eventSource("INST", {"PC", "DISASS", "OPCODE"}, 0),
                                 eventSource("CORE_STORES", {"ADDR", "DATA"}, 1),
                                 eventSource("UTLB_MISS", {"VA"}, 2)});
        core7.offerEventSources(
            {eventSource("INST", {"PC", "DISASS"}, 0), eventSource("SEMIHOSTING_CALL", {"OP"}, 1)});
        unnamed.offerEventSources({eventSource("LONE", {"X"}, 4)});
    }

    rvx::OpalRouter router;
    TargetInstance core5{router, 5, "sys.core5"};
    TargetInstance core7{router, 7, "sys.core7"};
    TargetInstance unnamed{router, 9, ""};
    rvx_opal_test::TestInstance client{router, "test.client"};
};

// "<instId>.<source>", then "(<fields joined by +>)" when it has a field list.
std::string describe(const EventStreamInfo& record) {
    std::string text = std::to_string(record.instId) + "." + record.evSrcName;
    // Keeps a missing field list apart from an empty one: the first gives "7.INST", the second
    // "7.INST()".
    if (!record.hasFields) return text;
    text += "(";
    // A plus goes in front of each field but the first: {"PC", "DISASS"} on instance 7 gives
    // "7.INST(PC+DISASS)".
    for (size_t i = 0; i < record.fields.size(); ++i) text += (i ? "+" : "") + record.fields[i];
    return text + ")";
}

struct SpecCase {
    const char* spec;
    std::vector<std::string> records;  // described; empty with an error
    // E_ok when the spec must resolve without an exception.
    OpalErrorCode error;
    const char* message;  // the error's message, or null
};

// Resolves each spec with 7 as the current instance and compares the records in order. They follow
// the patterns of the spec first, then the instances: "*.INST:*.CORE_STORES" gives both INST
// sources before the store source. A pattern that matches nothing is an error, while a selection
// emptied by a later exclusion is not.
TEST(OpalEventSpec, SelectsSourcesAndFieldsAsTheGrammarSays) {
    const char* const kNoSource =
        "' did not match any instance and/or event source in any instance. Use the special pattern 'help' to "
        "get "
        "a list of all event sources.";
    // Named strings, because the table below stores pointers into them through c_str.
    const std::string unknownInst = std::string("The pattern '*.inst") + kNoSource;
    const std::string unknownEmpty = std::string("The pattern '") + kNoSource;
    const std::string unknownHelp = std::string("The pattern 'help") + kNoSource;
    const std::string unknownStores = std::string("The pattern 'CORE_STORES") + kNoSource;
    // Exclusions act on what was selected so far, so "~*UTLB*:*" keeps UTLB_MISS and "*:~*UTLB*"
    // drops it. Repeated sources stay ("INST:INST" gives two records), but repeated fields
    // collapse. A field list that begins with "~" starts from the source's full set, and "~PC+PC"
    // doesn't bring PC back. Listed fields follow the patterns, not the source: "*S*+P?" gives
    // DISASS before PC. A lone option means an empty field list, and a leading "+" avoids that.
    // "help" beside another pattern is an ordinary pattern.
    const SpecCase cases[] = {
        {"", {}, E_ok, nullptr},
        // Bare names select sources of the current instance (7) only.
        {"INST", {"7.INST"}, E_ok, nullptr},
        {"CORE_STORES", {}, E_unknown_event_source, unknownStores.c_str()},
        {"sys.core5.CORE_STORES", {"5.CORE_STORES"}, E_ok, nullptr},
        {"*.INST:*.CORE_STORES", {"5.INST", "7.INST", "5.CORE_STORES"}, E_ok, nullptr},
        {"*.INST(PC+DISASS)", {"5.INST(PC+DISASS)", "7.INST(PC+DISASS)"}, E_ok, nullptr},
        {"*.INST(~DISASS)", {"5.INST(PC+OPCODE)", "7.INST(PC)"}, E_ok, nullptr},
        {"*:~*SEMIHOSTING*:~*UTLB*", {"5.INST", "5.CORE_STORES", "7.INST", "9.LONE"}, E_ok, nullptr},
        {"~*UTLB*:*",
         {"5.INST", "5.CORE_STORES", "5.UTLB_MISS", "7.INST", "7.SEMIHOSTING_CALL", "9.LONE"},
         E_ok,
         nullptr},
        {"*.INST:~sys.core5.*", {"7.INST"}, E_ok, nullptr},
        {"INST:~INST", {}, E_ok, nullptr},
        {"INST:INST", {"7.INST", "7.INST"}, E_ok, nullptr},
        {".LONE", {"9.LONE"}, E_ok, nullptr},
        {"INST()", {"7.INST()"}, E_ok, nullptr},
        {"INST(name=1)", {"7.INST()"}, E_ok, nullptr},
        {"INST(+name=1)", {"7.INST"}, E_ok, nullptr},
        {"INST(PC+PC)", {"7.INST(PC)"}, E_ok, nullptr},
        {"INST(~PC+PC)", {"7.INST(DISASS)"}, E_ok, nullptr},
        {"INST(~*)", {"7.INST()"}, E_ok, nullptr},
        {"INST(*S*+P?)", {"7.INST(DISASS+PC)"}, E_ok, nullptr},
        {"INST(+)", {}, E_unknown_event_field, "Pattern '' did not match any event field."},
        {"*.INST(OPCODE)", {}, E_unknown_event_field, "Pattern 'OPCODE' did not match any event field."},
        {"*.inst", {}, E_unknown_event_source, unknownInst.c_str()},
        {"INST::INST", {}, E_unknown_event_source, unknownEmpty.c_str()},
        {"help:INST", {}, E_unknown_event_source, unknownHelp.c_str()},
        {"INST(PC", {}, E_syntax_error, "Syntax error in event spec 'INST(PC' (missing closing parenthesis)"},
        {"INST:X(", {}, E_syntax_error, "Syntax error in event spec 'X(' (missing closing parenthesis)"},
        {" INST", {}, E_unknown_event_source, nullptr},
    };
    EventSpecFixture f;
    for (const SpecCase& c : cases) {
        SCOPED_TRACE(c.spec);
        try {
            std::vector<std::string> described;
            for (const EventStreamInfo& record : f.client.selectEvents(c.spec, 7))
                described.push_back(describe(record));
            // Reached only when nothing was thrown, so it reports a case whose expected error
            // didn't come.
            EXPECT_EQ(c.error, E_ok);
            EXPECT_EQ(described, c.records);
        } catch (const OpalErrorExceptionString& failure) {
            EXPECT_EQ(failure.getErrorCode(), c.error);
            // Null where the case fixes just the error code, as for the spec with a leading blank.
            if (c.message) {
                EXPECT_EQ(failure.getMessage(), c.message);
            }
            EXPECT_EQ(failure.getData(), "");
        }
    }
}

TEST(OpalEventSpec, ResolvedRecordsCarryTheSourceAndItsInstance) {
    EventSpecFixture f;
    // The current instance 0 plays no part, since the pattern names its instance.
    const std::vector<EventStreamInfo> records = f.client.selectEvents("sys.core5.UTLB_MISS(VA+level=3)", 0);
    ASSERT_EQ(records.size(), 1u);
    const EventStreamInfo& record = records.front();
    EXPECT_EQ(record.instId, 5u);
    EXPECT_EQ(record.evSrcId, 2u);
    // The source as offered has no instance name or id; selection adds both, and the name also
    // goes into the properties.
    EXPECT_EQ(record.evSrcInfo.instName, "sys.core5");
    EXPECT_EQ(record.evSrcInfo.instId, 5u);
    EXPECT_EQ(record.evSrcInfo.description, "UTLB_MISS events");
    EXPECT_EQ(record.evSrcInfo.properties.at("instName").getAsString(), "sys.core5");
    EXPECT_EQ(record.options.at("level").getAsU64(), 3u);
    // All ones mean not set yet. Selecting makes no stream; esId gets its value when the event is
    // enabled.
    EXPECT_EQ(record.esId, ~uint64_t{0});
    EXPECT_EQ(record.ecInstId, ~uint64_t{0});
}

// Checks that the eventStream_create_ options move into record members and are converted to the
// member's type, while others stay in the map.
TEST(OpalEventSpec, StreamOptionsLeaveTheOptionMapWithTheirConversions) {
    struct StartValCase {
        const char* value;
        uint64_t startVal;
    };
    // Negative numbers wrap to 64 bits, so -1 becomes all ones, and 1.5 is rounded to 2. Strings
    // are read as numbers: a trailing blank is accepted, "0x10" is 16, and trailing letters as in
    // "12x" give 0 instead of an error.
    const StartValCase startVals[] = {
        {"-1", ~uint64_t{0}}, {"1.5", 2}, {"'12 '", 12}, {"'12x'", 0}, {"'0x10'", 16}};
    EventSpecFixture f;
    for (const StartValCase& c : startVals) {
        SCOPED_TRACE(c.value);
        // The "+" after the parenthesis keeps the option from counting as the start of a field
        // list.
        const auto records =
            f.client.selectEvents(std::string("INST(+eventStream_create_startVal=") + c.value + ")", 7);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].startVal, c.startVal);
        EXPECT_TRUE(records[0].options.empty());
    }

    // Covers the ways to write a flag: true and 1 set it, 0 clears it, and the string 'yes' counts
    // as true.
    const auto records = f.client.selectEvents(
        "*.INST(eventStream_create_counter=true+eventStream_create_syncEc='yes'+eventStream_create_disable=0+"
        "eventStream_create_stop=1+eventStream_create_counterMode_overflowTrace=true+bufferSize=0x100000+"
        "bufferSize=1048576)",
        0);
    ASSERT_EQ(records.size(), 2u);
    const EventStreamInfo& record = records.front();
    EXPECT_TRUE(record.counter);
    EXPECT_TRUE(record.syncEc);
    EXPECT_FALSE(record.disable);
    EXPECT_TRUE(record.stop);
    // Naming one counter mode is enough to set the mode; the other one keeps its false.
    EXPECT_TRUE(record.hasCounterMode);
    EXPECT_TRUE(record.counterMode.overflowTrace);
    EXPECT_FALSE(record.counterMode.overflowReload);
    // The list holds options alone and has no leading "+", so it counts as an empty field list.
    EXPECT_TRUE(record.hasFields);
    EXPECT_TRUE(record.fields.empty());
    // A repeated option leaves one entry. 0x100000 is 16 to the power 5, which is 1048576, so both
    // spellings have the same value.
    ASSERT_EQ(record.options.size(), 1u);
    EXPECT_EQ(record.options.at("bufferSize").getAsU64(), 1048576u);
}

TEST(OpalEventSpec, OptionValueThatIsNoJsonFailsWithTheParserError) {
    EventSpecFixture f;
    // The value "[" opens an array that never ends. The parser's own exception reaches the caller
    // instead of the syntax error of event specs.
    EXPECT_THROW(f.client.selectEvents("INST(x=[)", 7), OpalErrorJsonParseError);
}

// The path is a macro that must be defined for the build. A file that can't be opened gives "",
// and the comparison with the help text then fails.
std::string readGolden() {
    std::ifstream file(OPAL_EVENT_HELP_GOLDEN_FILE);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Help is delivered as an exception with its own code, E_help_message, whose message is the
// complete text. That text is compared with the golden file, so changing a source or option in the
// fixture means changing the file as well.
TEST(OpalEventSpec, HelpListsEverySourceWithFieldsAndOptionDefaults) {
    EventSpecFixture f;
    // A reference into core5's table. Its handler reads the table for each request, so options
    // added before the first selection are part of the answer.
    EventSourceInfo& inst = f.core5.eventSources.front();
    const auto option = [](const OpalValue& defval) {
        FunctionArgInfo info;
        info.type = "Value";
        info.defval = defval;
        return info;
    };
    // One option per kind of value, so that each way to format a default appears in the text;
    // "none" stands for a null default.
    inst.options["bytes"] = option(OpalValue::fromByteArray({0x0a, 0xff}));
    inst.options["count"] = option(OpalValue::fromU64(255));
    inst.options["delta"] = option(OpalValue::fromS64(-16));
    inst.options["flag"] = option(OpalValue::fromBool(true));
    inst.options["none"] = option(OpalValue());
    inst.options["scale"] = option(OpalValue::fromDouble(0.25));
    inst.options["tag"] = option(OpalValue::fromString("abc"));
    inst.options["words"] = option(OpalValue::fromU64Array({1, 0xABCD}));
    // A field list after "help" is ignored: both specs must give the same text.
    for (const char* spec : {"help", "help(PC)"}) {
        SCOPED_TRACE(spec);
        try {
            f.client.selectEvents(spec, 0);
            ADD_FAILURE() << "no help";
        } catch (const OpalErrorExceptionString& help) {
            EXPECT_EQ(help.getErrorCode(), E_help_message);
            EXPECT_EQ(help.getMessage(), readGolden());
        }
    }
}

// Arrays are printed as annotated JSON, while a plain integer is printed in hex, so a signed 5
// becomes "0x5".
TEST(OpalEventSpec, ContainerDefaultsUseTheAnnotatedForm) {
    const OpalValue list = parseJsonValue("[1,'a']");
    EXPECT_EQ(formatOptionDefault(list), list.toJsonText(Annotated));
    EXPECT_EQ(formatOptionDefault(OpalValue::fromS64(5)), "0x5");
}

}  // namespace
