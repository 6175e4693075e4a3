// The bypass is decided once per process from the environment, so each case
// runs in a child process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "framework/trace/event_source.h"

namespace {

using loom::EventSource;

// Sends standard error into a string while it lives.
struct StandardErrorCapture {
    // The stream has to be declared before the saved buffer: members are built in declaration
    // order, and this initializer already uses the stream's buffer.
    StandardErrorCapture() : previous(std::cerr.rdbuf(text.rdbuf())) {}
    // The old buffer goes back before the string stream is destroyed; otherwise std::cerr would
    // keep pointing into a dead object.
    ~StandardErrorCapture() { std::cerr.rdbuf(previous); }
    std::ostringstream text;
    std::streambuf* previous;
};

// The state is that of the named source after its last firing.
struct Outcome {
    int32_t state;
    std::string printed;
};

// Sets the variables (null: unset), fires two sources once and reports what
// standard error received.
Outcome fireWith(const char* bypass, const char* format) {
    bypass ? setenv("GLW_TRACE_BYPASS", bypass, 1) : unsetenv("GLW_TRACE_BYPASS");
    format ? setenv("GLW_TRACE_BYPASS_FORMAT", format, 1) : unsetenv("GLW_TRACE_BYPASS_FORMAT");
    // Drops any decision already taken in this process. It comes after the variables are set and
    // before the first firing, so that firing decides from the new values.
    loom::resetTraceBypass();
    EventSource<uint32_t> named("NAMED", "named");
    named.addField("V", "value", 0, 4, 0);
    EventSource<> anonymous("", "no name, no fields");
    StandardErrorCapture captured;
    named.fire(10);
    anonymous.fire();
    // Read once: later changes of the format variable have no effect.
    setenv("GLW_TRACE_BYPASS_FORMAT", "2", 1);
    named.fire(11);
    // The text is copied while the capture is still alive; its destructor puts standard error back
    // afterwards.
    return {named.getBypassState(), captured.text.str()};
}

// The comparison runs inside the child, because the outcome cannot be returned to the parent; the
// exit status carries the verdict. On a mismatch the details go to standard error, which the test
// framework shows in its failure report.
void expectOutcome(const char* bypass, const char* format, int32_t state, const std::string& printed) {
    EXPECT_EXIT(
        {
            const Outcome outcome = fireWith(bypass, format);
            const bool same = outcome.state == state && outcome.printed == printed;
            if (!same)
                fprintf(stderr, "state %d, printed [%s]", static_cast<int>(outcome.state),
                        outcome.printed.c_str());
            exit(same ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Two lines for the two firings of the named source, 10 as 0xa and 11 as 0xb. The component is
// unknown because the source was never added to a registry.
const char kFormat0[] = "<UNKNOWN COMPONENT>.NAMED: V: 0xa\n<UNKNOWN COMPONENT>.NAMED: V: 0xb\n";

TEST(TraceBypassEnvironment, OffUnlessANonZeroNumber) {
    expectOutcome(nullptr, nullptr, loom::kBypassOff, "");
    expectOutcome("0", nullptr, loom::kBypassOff, "");
    // A word that is not a number counts as zero and leaves the bypass off.
    expectOutcome("yes", nullptr, loom::kBypassOff, "");
}

TEST(TraceBypassEnvironment, OnPrintsEveryEventOfNamedSources) {
    expectOutcome("1", nullptr, loom::kBypassPrinting, kFormat0);
    // The number may be written in hex, and format 0 prints the same as an unset format. Format 1,
    // in the next case, leaves out the component part.
    expectOutcome("0x10", "0", loom::kBypassPrinting, kFormat0);
    expectOutcome("1", "1", loom::kBypassPrinting, "NAMED: V: 0xa\nNAMED: V: 0xb\n");
}

// The argument of enableTraceBypass is the format: the expected line has no component part, as in
// format 1, although the environment asks for no bypass and format 0. The capture has a scope of
// its own because exit does not destroy locals, so standard error is put back first.
TEST(TraceBypassEnvironment, EnabledInCodeIgnoresTheEnvironment) {
    EXPECT_EXIT(
        {
            setenv("GLW_TRACE_BYPASS", "0", 1);
            setenv("GLW_TRACE_BYPASS_FORMAT", "0", 1);
            loom::enableTraceBypass(1);
            EventSource<> source("ON", "on");
            bool printed = false;
            {
                StandardErrorCapture captured;
                source.fire();
                printed = captured.text.str() == "ON: \n";
            }
            exit(printed ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The query answers the decision that every source's first firing takes.
TEST(TraceBypassEnvironment, QueryDecidesOnceFromTheEnvironment) {
    // A null bypass means the variable is unset. enabledInCode switches the bypass on by a call
    // after the reset, which wins over a "0" in the environment.
    struct Case {
        const char* bypass;
        bool enabledInCode;
        bool expected;
    };
    // After the first answer the child turns the variable to the opposite and asks again. With "1"
    // the answer is true, the variable becomes "0", and the second answer must still be true; a
    // query that read the variable each time would fail here.
    for (const Case& c : {Case{nullptr, false, false}, Case{"0", false, false}, Case{"1", false, true},
                          Case{"0", true, true}}) {
        EXPECT_EXIT(
            {
                c.bypass ? setenv("GLW_TRACE_BYPASS", c.bypass, 1) : unsetenv("GLW_TRACE_BYPASS");
                loom::resetTraceBypass();
                if (c.enabledInCode) loom::enableTraceBypass(1);
                const bool first = loom::traceBypassEnabled();
                setenv("GLW_TRACE_BYPASS", c.expected ? "0" : "1", 1);
                exit(first == c.expected && loom::traceBypassEnabled() == c.expected ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << (c.bypass ? c.bypass : "unset");
    }
}

}  // namespace
