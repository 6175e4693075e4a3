/*
 * Checks the text that the bypass printer writes for fired events, and how it takes on and lets go
 * of sources. The usual path is to build a printer on a string stream, describe the source's
 * fields, attach the source, fire it and compare the whole output. Fields have to be described
 * before attaching, and in the order of the source's template arguments. The last three tests look
 * at the source's bypass state instead of text, for a missing stream and for a printer that is
 * destroyed before or after its sources.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "framework/trace/event_source.h"
#include "framework/trace/ostream_bypass_trace_consumer.h"

namespace {

using glr::OstreamBypassTraceConsumer;
using loom::EventSource;

// The fixed underlying type makes it valid to cast a number without an enumerator, such as 7, to
// this type.
enum Mode : uint32_t { kIdle = 0, kRun = 1 };

// The printer gets the stream by pointer, so the callers declare the stream first and it outlives
// the printer. Options other than the format keep their defaults.
std::unique_ptr<OstreamBypassTraceConsumer> printerOn(std::ostream& out, int32_t format) {
    OstreamBypassTraceConsumer::Options options;
    options.format = format;
    return OstreamBypassTraceConsumer::create(&out, options);
}

// Each addField call describes the next template argument. addEnumElement names its field by
// position counted from zero, so 2 is the mode field behind the number and the flag.
struct MixedSource : EventSource<uint32_t, bool, Mode, signed char, unsigned char> {
    MixedSource() : EventSource("MIXED", "one of each") {
        addField("F", "number", 0, 4, 0);
        addField("G", "flag", 2, 1, 0);
        addField("M", "mode", 3, 4, 0);
        addEnumElement(2, kIdle, "IDLE");
        addEnumElement(2, kRun, "RUN");
        addField("SC", "signed char", 1, 1, 0);
        addField("UC", "unsigned char", 0, 1, 0);
    }
};

TEST(BypassPrinter, GoldenLinesPerFormat) {
    struct Case {
        int32_t format;
        Mode mode;
        const char* line;
    };
    // The signed char -1 is widened with its sign to 64 bits and prints sixteen f digits, while
    // the unsigned 255 stays 0xff. Format 0 prints the mode as a number, and format 1 prints its
    // name, or "?" and the number when no name was given, as for 7.
    const Case cases[] = {
        {0, kRun, "<UNKNOWN COMPONENT>.MIXED: F: 0x3 G: Y M: 0x1 SC: 0xffffffffffffffff UC: 0xff\n"},
        {1, kRun, "MIXED: F: 0x3 G: Y M: RUN SC: 0xffffffffffffffff UC: 0xff\n"},
        {1, static_cast<Mode>(7), "MIXED: F: 0x3 G: Y M: ?0x7 SC: 0xffffffffffffffff UC: 0xff\n"},
        // Any other format prints booleans, texts, pointers and blocks only.
        {2, kRun, " G: Y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::ostringstream out;
        auto printer = printerOn(out, c.format);
        MixedSource source;
        printer->attachSource(&source);
        // Attaching alone switches the source to printing; nothing has been fired yet.
        EXPECT_EQ(source.getBypassState(), loom::kBypassPrinting);
        source.fire(3, true, c.mode, -1, 255);
        EXPECT_EQ(out.str(), c.line);
    }
}

// The colon and the space after the name are printed even when no field follows, and each firing
// ends its own line.
TEST(BypassPrinter, SourceWithoutFieldsPrintsItsName) {
    std::ostringstream out;
    auto printer = printerOn(out, 0);
    EventSource<> source("TICK", "no fields");
    printer->attachSource(&source);
    source.fire();
    source.fire();
    EXPECT_EQ(out.str(), "<UNKNOWN COMPONENT>.TICK: \n<UNKNOWN COMPONENT>.TICK: \n");
}

TEST(BypassPrinter, ByteBlocksTextsAndPointers) {
    std::ostringstream out;
    auto printer = printerOn(out, 0);
    EventSource<loom::size_and_pointer<2>, loom::size_and_pointer<16>, const char*, const void*> source(
        "B", "blocks");
    // The last argument limits the block: the same three bytes print as C[2] with two of them
    // under a limit of 2, and as D[3] in full under a limit of 16. The number in brackets is the
    // count printed.
    source.addField("C", "cut block", 0, 0, 2);
    source.addField("D", "block", 0, 0, 16);
    source.addField("T", "text", 5, 0, 16);
    source.addField("P", "pointer", 0, 8, 0);
    printer->attachSource(&source);
    const uint8_t bytes[] = {0x0a, 0x0b, 0xff};
    // The braces pair a length with a pointer to the bytes. The null pointer in the last place
    // prints as 0.
    source.fire({3, bytes}, {3, bytes}, "hi", nullptr);
    EXPECT_EQ(out.str(), "<UNKNOWN COMPONENT>.B: C[2]: 0a:0b D[3]: 0a:0b:ff T: hi P: 0\n");
}

// Fault: a null text used to reach the stream and silence it for good.
TEST(BypassPrinter, NullTextKeepsTheStreamUsable) {
    std::ostringstream out;
    auto printer = printerOn(out, 0);
    EventSource<const char*, uint32_t> source("T", "text");
    source.addField("T", "text", 5, 0, 8);
    source.addField("N", "number", 0, 4, 0);
    printer->attachSource(&source);
    // The null text leaves its field empty, hence the two spaces before N in the first line. The
    // second firing proves that the stream still accepts output.
    source.fire(nullptr, 1);
    source.fire("ok", 2);
    EXPECT_TRUE(out.good());
    EXPECT_EQ(out.str(), "<UNKNOWN COMPONENT>.T: T:  N: 0x1\n<UNKNOWN COMPONENT>.T: T: ok N: 0x2\n");
}

// Fault: fields added after attaching have no prefix; they print nothing.
TEST(BypassPrinter, FieldAddedAfterAttachingPrintsNothing) {
    std::ostringstream out;
    auto printer = printerOn(out, 0);
    EventSource<uint32_t, const char*, loom::size_and_pointer<4>> source("L", "late");
    source.addField("A", "first", 0, 4, 0);
    printer->attachSource(&source);
    source.addField("B", "late text", 5, 0, 8);
    source.addField("C", "late block", 0, 0, 4);
    const uint8_t bytes[] = {1};
    // All three values have to be passed, because the template arguments fix the signature of
    // fire; only the one described before attaching shows up.
    source.fire(1, "late", {1, bytes});
    EXPECT_EQ(out.str(), "<UNKNOWN COMPONENT>.L: A: 0x1\n");
}

TEST(BypassPrinter, StreamFormatIsRestoredAfterEachRecord) {
    std::ostringstream out;
    // Octal and '*' differ both from the stream's defaults and from the hex that the printer uses,
    // so a reset to the defaults would be noticed as well.
    out << std::oct << std::setfill('*');
    auto printer = printerOn(out, 0);
    EventSource<uint32_t> source("S", "state");
    source.addField("V", "value", 0, 4, 0);
    printer->attachSource(&source);
    source.fire(255);
    EXPECT_EQ(out.flags() & std::ios_base::basefield, std::ios_base::oct);
    EXPECT_EQ(out.fill(), '*');
    // In octal 8 prints as "10", right after the newline that ended the record. If hex had been
    // left on, it would print as "8".
    out << 8;
    EXPECT_EQ(out.str().substr(out.str().size() - 3), "\n10");
}

TEST(BypassPrinter, WithoutStreamSourcesAreSwitchedOff) {
    OstreamBypassTraceConsumer::Options options;
    // A null stream is accepted; the printer then turns the sources it is given off instead of
    // printing.
    auto printer = OstreamBypassTraceConsumer::create(nullptr, options);
    EventSource<> source("S", "silent");
    printer->attachSource(&source);
    EXPECT_EQ(source.getBypassState(), loom::kBypassOff);
}

TEST(BypassPrinter, DetachOnDestroyReleasesEverySource) {
    std::ostringstream out;
    OstreamBypassTraceConsumer::Options options;
    // With this option the printer's destructor lets go of its sources, which here outlive it.
    options.detachOnDestroy = 1;
    auto printer = OstreamBypassTraceConsumer::create(&out, options);
    EventSource<> a("A", "a"), b("B", "b"), c("C", "c");
    printer->attachSource(&a);
    printer->attachSource(&b);
    // addSource only makes the printer known to the source, a state of its own that is neither off
    // nor printing. The destructor has to release such a source as well as the attached ones.
    printer->addSource(&c);
    EXPECT_EQ(c.getBypassState(), loom::kBypassConsumerKnown);
    printer.reset();
    for (auto* s : {&a, &b, &c}) EXPECT_EQ(s->getBypassState(), loom::kBypassOff);
}

TEST(BypassPrinter, SourceDestroyedBeforeThePrinterDetaches) {
    std::ostringstream out;
    OstreamBypassTraceConsumer::Options options;
    options.detachOnDestroy = 1;
    auto printer = OstreamBypassTraceConsumer::create(&out, options);
    {
        // This source ends with the inner scope, while the printer that is set to detach still
        // exists. When the printer is destroyed later, only the second source is left to be
        // released.
        EventSource<> gone("GONE", "short-lived");
        printer->attachSource(&gone);
    }
    EventSource<> kept("KEPT", "kept");
    printer->attachSource(&kept);
    printer.reset();
    EXPECT_EQ(kept.getBypassState(), loom::kBypassOff);
}

}  // namespace
