// The checks of the domain properties of generated components.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <unistd.h>

#include "component_test_support.h"

namespace component_test {
namespace {

// Indents the expected messages: property texts are shown four columns in, so a caret below one
// needs the same four spaces in front.
std::string spaces(size_t count) {
    return std::string(count, ' ');
}

// The column counts from 0 and is relative to whatever the caller has put before it on the line.
std::string caret(size_t column) {
    return spaces(column) + "^--- HERE\n";
}

// Copies of what one parse left behind, so that the tests can look at it after the component is
// gone.
struct Checked {
    loom::MTDomainsResult result;
    std::vector<LoomComposerComponent::QueuedMessage> queued;
    bool errorsSeen = false;
};

// A null argument leaves its property out of the table altogether, which differs from an empty
// text. The table is built before the component and outlives it, and the entry of null pointers
// ends it.
Checked check(const loom::Params& parameters, const char* toolConfig, const char* domains) {
    std::vector<loom::StaticProperty> table;
    if (toolConfig) table.push_back({"mtdomains_tool_config", toolConfig, 0});
    if (domains) table.push_back({"mtdomains", domains, 0});
    table.push_back({nullptr, nullptr, 0});
    GenComponent gen("top:gen", nullptr, parameters, table.data());
    Checked checked;
    // Starts from a value that no test expects, so a parse that leaves the field untouched is
    // noticed even where the expected result is 0.
    checked.result.error = 7;
    gen.parseMTDomains(checked.result);
    checked.queued = gen.queuedMessages();
    checked.errorsSeen = gen.errorsSeen();
    return checked;
}

TEST(DomainChecks, NoPropertiesReportNothing) {
    const Checked checked = check({}, nullptr, nullptr);
    EXPECT_EQ(checked.result.error, 0);
    EXPECT_TRUE(checked.queued.empty());
    EXPECT_FALSE(checked.errorsSeen);
}

TEST(DomainChecks, ValidPropertiesFillTheDomains) {
    const Checked checked = check({{"N", "2"}}, "cpu$N(core, timer), io(uart)", "d_$N(a)");
    EXPECT_EQ(checked.result.error, 0);
    EXPECT_TRUE(checked.queued.empty());
    // Positions count in this substituted text, not in the property as written: "io" starts at 19
    // and "timer" at 11, while in the original, where "$N" takes two characters, they would be 20
    // and 12.
    EXPECT_EQ(checked.result.substitutedToolConfig, "cpu2(core, timer), io(uart)");
    // Both domains come from the tool configuration. The "mtdomains" property is checked, and its
    // "d_$N(a)" adds no third entry.
    ASSERT_EQ(checked.result.domains.size(), 2u);
    EXPECT_EQ(checked.result.domains[1].name, "io");
    EXPECT_EQ(checked.result.domains[1].position, 19u);
    ASSERT_EQ(checked.result.domains[0].members.size(), 2u);
    EXPECT_EQ(checked.result.domains[0].members[1].text, "timer");
    EXPECT_EQ(checked.result.domains[0].members[1].position, 11u);
}

// A table made again at one address with other texts (a buffer reused in
// place, as a caller filling one table per component does) is read anew.
TEST(DomainChecks, ATableRewrittenInPlaceIsReadAnew) {
    char text[16];
    const loom::StaticProperty table[] = {{"mtdomains_tool_config", text, 0}, {nullptr, nullptr, 0}};
    for (const char* name : {"aa", "bb"}) {
        snprintf(text, sizeof text, "%s(x)", name);
        GenComponent gen("top:gen", nullptr, {}, table);
        // A fresh result in each round, so the single domain found in the second round cannot be
        // left over from the first.
        loom::MTDomainsResult result;
        gen.parseMTDomains(result);
        ASSERT_EQ(result.domains.size(), 1u);
        EXPECT_EQ(result.domains[0].name, name);
    }
}

TEST(DomainChecks, UndefinedParameterInTheToolConfiguration) {
    const Checked checked = check({}, "d1($CPU, b)", nullptr);
    ASSERT_EQ(checked.queued.size(), 1u);
    EXPECT_EQ(checked.queued[0].severity, -1);
    // In "d1($CPU, b)" the caret marks offset 4, the C after the dollar sign. The first four
    // spaces match the indentation of the text above it.
    EXPECT_EQ(checked.queued[0].text,
              "top.gen: Couldn't substitute parameters into mtdomains_tool_config:-\n"
              "    d1($CPU, b)\n" +
                  spaces(4) + caret(4));
    EXPECT_TRUE(checked.errorsSeen);
    EXPECT_EQ(checked.result.error, 1);
    // An undefined parameter does not stop the parse: the text is read as it stands, so "$CPU"
    // becomes a member name while the error is still set to 1.
    ASSERT_EQ(checked.result.domains.size(), 1u);
    ASSERT_EQ(checked.result.domains[0].members.size(), 2u);
    EXPECT_EQ(checked.result.domains[0].members[0].text, "$CPU");
}

TEST(DomainChecks, UnparsableToolConfigurationShowsBothTexts) {
    const Checked substituted = check({{"D", "d1"}}, "$D(a", nullptr);
    ASSERT_EQ(substituted.queued.size(), 1u);
    // "Expected ')': " is 14 characters long and "d1(a" another 4, so the caret stands just past
    // the end of the text, where the bracket is missing. It counts in the substituted text.
    EXPECT_EQ(substituted.queued[0].text,
              "top.gen: Couldn't parse the mtdomains_tools_config property:-\n"
              "    $D(a\n"
              "which after substituting parameters is:-\n"
              "    d1(a\n"
              "Expected ')': d1(a\n" +
                  caret(14 + 4));
    EXPECT_TRUE(substituted.result.domains.empty());

    // With no parameter to replace, both texts would be the same, so the message leaves out the
    // substituted one. "Expected to find name : " takes 24 columns, which puts the caret under the
    // opening bracket.
    const Checked unchanged = check({}, "(a)", nullptr);
    ASSERT_EQ(unchanged.queued.size(), 1u);
    EXPECT_EQ(unchanged.queued[0].text,
              "top.gen: Couldn't parse the mtdomains_tools_config property:-\n"
              "    (a)\n"
              "Expected to find name : (a)\n" +
                  caret(24));
}

TEST(DomainChecks, DomainNamesWithUndefinedParametersShareOneHeading) {
    const Checked checked = check({}, nullptr, "$X(a), $Y(b)");
    ASSERT_EQ(checked.queued.size(), 1u);
    // Each undefined name gets its own caret line under a single copy of the text: X is at offset
    // 1 and Y at offset 8 of "$X(a), $Y(b)".
    EXPECT_EQ(checked.queued[0].text,
              "top.gen: Substituting parameters into domain names in the mtdomain property failed:-\n"
              "    $X(a), $Y(b)\n" +
                  spaces(4) + caret(1) + spaces(4) + caret(8));
    EXPECT_TRUE(checked.errorsSeen);
    EXPECT_TRUE(checked.result.domains.empty());
}

TEST(DomainChecks, ControlBytesInAValueAreEscapedUnderTheCaret) {
    const Checked checked = check({}, "\x1b$CPU(a)", "\x1b$X(a)");
    ASSERT_EQ(checked.queued.size(), 1u);
    // The escape byte is shown as the four characters \x1b, so the name after the dollar sign
    // moves from offset 2 to 5, and the caret must follow the shown text. Both failures share one
    // queued message, with the component name only at its start.
    EXPECT_EQ(checked.queued[0].text,
              "top.gen: Couldn't substitute parameters into mtdomains_tool_config:-\n"
              "    \\x1b$CPU(a)\n" +
                  spaces(4) + caret(5) +
                  "Substituting parameters into domain names in the mtdomain property failed:-\n"
                  "    \\x1b$X(a)\n" +
                  spaces(4) + caret(5));
}

TEST(DomainChecks, UnparsableDomains) {
    const Checked checked = check({}, nullptr, "d1 a");
    ASSERT_EQ(checked.queued.size(), 1u);
    // "Expected to find '(' : " is 23 characters long, and the caret lies 4 further on, just after
    // the "a". Unlike the tool configuration's message, this one ends with an additional newline.
    EXPECT_EQ(checked.queued[0].text,
              "top.gen: Having difficulty parsing the mtdomains property:-\n"
              "    d1 a\n"
              "Expected to find '(' : d1 a\n" +
                  caret(23 + 4) + "\n");
}

// What a generated "reset" does after construction found errors.
void resetAfterErrors() {
    // The death test matches standard error alone, so standard output is redirected there.
    // Flushing first keeps text buffered earlier from ending up in the matched output.
    std::fflush(stdout);
    dup2(2, 1);
    const loom::StaticProperty table[] = {{"mtdomains", "d1 a", 0}, {nullptr, nullptr, 0}};
    GenComponent gen("top:gen", nullptr, {}, table);
    loom::MTDomainsResult result;
    gen.parseMTDomains(result);
    // Empties the queue without printing, so the parse message does not show up in the output.
    // errorsSeen must still be true afterwards, or the fatal message would not be reported.
    gen.flushMessagesSilently();
    gen.flushMessages(false);
    if (gen.errorsSeen()) gen.reportMessage("Shutting down due to prior errors.", loom::kSeverityFatal);
}

TEST(DomainChecksDeathTest, ErrorsSeenEndTheRunAtReset) {
    // The statement runs in a child process, so neither the redirection nor the abort touches the
    // other tests. The anchored pattern allows the fatal line and nothing else.
    EXPECT_EXIT(resetAfterErrors(), testing::KilledBySignal(SIGABRT),
                "^FATAL ERROR: Shutting down due to prior errors.\n$");
}

}  // namespace
}  // namespace component_test
