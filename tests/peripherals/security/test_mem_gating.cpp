// The gating decision on its own: gate bits from range and table, the
// address reduction, the hooks' verdicts, the one-shot mark and the page
// uniformity test that attaches an intermediary; then the intermediaries
// deciding each access with a fake downstream handler.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bus/interconnect/remap_request.h"
#include "peripherals/security/remap_attributes.h"
#include "gating_fakes.h"
#include "recording_gating.h"

namespace {

using loom::periph::REMAP_ABORT;
using loom::periph::REMAP_IGNORE;
using loom::periph::REMAP_PASS;
using security_test::FakeDownstream;
using security_test::FakeRequest;
using security_test::RecordingGating;
using security_test::useBlocks;

// Runs the gating decision by calling applyGate directly, then through the two intermediaries. A
// RecordingGating is given a range or a block table, finds the gate bit for an address and asks
// its hooks, whose answers become pass, ignore or abort. If the gate bits within the 4 KiB page
// differ, the request gets an intermediary for its path, which repeats the decision for each
// access. The later tests play that second step with a fake downstream handler that counts what is
// forwarded.
enum class Attached { None, First, Second };

// One row of the decision table. In the rows that attach, path 0 expects the first intermediary
// and path 1 the second.
struct GateCase {
    const char* name;
    std::function<void(RecordingGating&)> configure;
    uint64_t address;
    bool nonSecure;
    uint8_t path;
    uint32_t result;
    // The gate bit handed to the first hook call, checked apart from the result because a secure
    // and a non-secure access can both pass.
    bool gate;
    Attached attached;
};

// Pads the table with zero words, which are gate 0, up to count. The default 16 words cover 16 KiB
// with blocks of 32 bytes, so an address beyond that needs a larger count.
std::vector<uint32_t> words(std::initializer_list<uint32_t> first, size_t count = 16) {
    std::vector<uint32_t> table(first);
    table.resize(count, 0);
    return table;
}

// Blocks of 32 bytes unless a case says otherwise; non-secure accesses to
// gate-1 blocks pass.
const GateCase kGateCases[] = {
    {"the address reduced modulo wrapSize",
     [](RecordingGating& g) {
         // 0x00200040 modulo 0x200000 is 0x40, which is block 2, so bit 2 of word 0 (0x4) gives
         // gate 1. The rest of the page is gate 0, so an intermediary is attached.
         useBlocks(g, 32, words({0x4}));
         g.wrapSize = 0x200000;
     },
     0x00200040, true, 0, REMAP_PASS, true, Attached::First},
    {"wrapSize 0 leaves the address whole",
     [](RecordingGating& g) {
         // A word covers 32 blocks of 32 bytes, 0x400 bytes, so the whole address falls into word
         // 0x800 and the table needs 0x801 words.
         useBlocks(g, 32, words({0x4}, 0x801));
         g.lut[0x800] = 0x4;
     },
     0x00200040, true, 0, REMAP_PASS, true, Attached::First},
    {"neither range nor table: gate 0, a secure access passes", [](RecordingGating&) {}, 0x1234, false, 0,
     REMAP_PASS, false, Attached::None},
    {"neither range nor table: gate 0, a non-secure access is a violation", [](RecordingGating&) {}, 0x1234,
     true, 0, REMAP_IGNORE, false, Attached::None},
    {"range only: gate 1 inside",
     [](RecordingGating& g) {
         g.rangeEnabled = true;
         g.rangeLow = 0x2000;
         g.rangeHigh = 0x3FFF;
     },
     0x2010, true, 0, REMAP_PASS, true, Attached::None},
    {"range only: gate 0 outside",
     [](RecordingGating& g) {
         g.rangeEnabled = true;
         g.rangeLow = 0x2000;
         g.rangeHigh = 0x3FFF;
     },
     0x4010, false, 0, REMAP_PASS, false, Attached::None},
    {"a range that cuts the page attaches",
     [](RecordingGating& g) {
         g.rangeEnabled = true;
         // The range starts in the middle of the page at 0x2000, so 0x2010 is gate 0 while 0x2800
         // is gate 1, and one decision cannot hold for the page.
         g.rangeLow = 0x2800;
         g.rangeHigh = 0x3FFF;
     },
     0x2010, false, 1, REMAP_PASS, false, Attached::Second},
    {"blocks of 32: four equal all-ones words are uniform",
     [](RecordingGating& g) {
         // Four words of 0x400 bytes make up one page, so all four must agree.
         useBlocks(g, 32, words({~0u, ~0u, ~0u, ~0u}));
     },
     0x10, true, 0, REMAP_PASS, true, Attached::None},
    {"blocks of 32: one differing word attaches",
     [](RecordingGating& g) {
         // The clear bit is block 96, at 0xC00. The address itself has gate 1 and passes, but the
         // page is mixed.
         useBlocks(g, 32, words({~0u, ~0u, ~0u, ~1u}));
     },
     0x10, true, 0, REMAP_PASS, true, Attached::First},
    {"blocks of 32: four equal mixed words attach",
     [](RecordingGating& g) {
         // Equal words are not enough, since each word mixes both gates. 0x80 is block 4, whose
         // bit in 0x0F0F0F0F is 0.
         useBlocks(g, 32, words({0x0F0F0F0F, 0x0F0F0F0F, 0x0F0F0F0F, 0x0F0F0F0F}));
     },
     0x80, false, 0, REMAP_PASS, false, Attached::First},
    {"blocks of 32: the next page's words do not count",
     [](RecordingGating& g) {
         // Word 4 starts at 0x1000, outside the page of address 0x10, so its set bit must not
         // cause an attachment.
         useBlocks(g, 32, words({0, 0, 0, 0, 0x1}));
     },
     0x10, false, 0, REMAP_PASS, false, Attached::None},
    {"blocks of 256: sixteen equal bits are uniform",
     [](RecordingGating& g) { useBlocks(g, 256, words({0xFFFF0000})); }, 0x1F00, true, 0, REMAP_PASS, true,
     Attached::None},
    {"blocks of 256: one differing block attaches",
     [](RecordingGating& g) { useBlocks(g, 256, words({0xFFFE0000})); }, 0x1F00, true, 0, REMAP_PASS, true,
     Attached::First},
    {"blocks of 4096 never attach", [](RecordingGating& g) { useBlocks(g, 4096, words({0x2})); }, 0x1000,
     true, 0, REMAP_PASS, true, Attached::None},
    {"blocks of 8192 never attach", [](RecordingGating& g) { useBlocks(g, 8192, words({0x5})); }, 0x4000,
     true, 0, REMAP_PASS, true, Attached::None},
};

// Each case gets a new gating, so the first recorded call belongs to its own decision. In the last
// two cases a block is at least as large as the page, which can then never be mixed.
TEST(MemGatingDecision, GateBitsResultsAndIntermediaries) {
    for (const GateCase& c : kGateCases) {
        SCOPED_TRACE(c.name);
        RecordingGating gating;
        c.configure(gating);
        FakeRequest request(c.address);
        EXPECT_EQ(gating.applyGate(&request, c.address, c.nonSecure, c.path), c.result);
        // Must stop the test here, since lastGate takes the front of the list and an empty list
        // has none.
        ASSERT_FALSE(gating.calls.empty());
        EXPECT_EQ(gating.lastGate(), c.gate);
        const qfx::RemapTransactionIntermediary* expected = c.attached == Attached::None ? nullptr
                                                            : c.attached == Attached::First
                                                                ? &gating.firstIntermediary
                                                                : &gating.secondIntermediary;
        EXPECT_EQ(request.intermediary, expected);
        // The marker 77 set by FakeRequest survives when nothing is attached and is replaced by 0
        // when an intermediary is.
        EXPECT_EQ(request.intermediary_context, expected ? 0u : 77u);
    }
}

TEST(MemGatingDecision, AViolationMarksTheRequestAndReportsIt) {
    for (bool errorResponse : {false, true}) {
        RecordingGating gating;
        gating.errorResponse = errorResponse;
        FakeRequest request(0x40);
        EXPECT_EQ(gating.applyGate(&request, 0x40, true, 1), errorResponse ? REMAP_ABORT : REMAP_IGNORE);
        EXPECT_TRUE(request.do_not_cache);
        // Exactly two calls: once isViolation says yes, isPermitted is not asked and the report
        // follows.
        ASSERT_EQ(gating.calls.size(), 2u);
        EXPECT_EQ(gating.calls[1].hook, "reportViolation");
        EXPECT_EQ(gating.calls[1].request, &request);
        EXPECT_EQ(gating.calls[1].path, 1);
        EXPECT_EQ(request.intermediary, nullptr);
    }
}

TEST(MemGatingDecision, ARefusalThatIsNoViolationIsNeitherReportedNorMarked) {
    RecordingGating gating;
    gating.rangeEnabled = true;
    // The range now takes in 0x40, so the gate is 1. A secure access is then no violation, but it
    // is not permitted either, as the hook wants nonSecure equal to gate.
    gating.rangeHigh = 0xFFFFFFFF;
    gating.errorResponse = true;
    FakeRequest request(0x40);
    EXPECT_EQ(gating.applyGate(&request, 0x40, false, 0), REMAP_ABORT);
    EXPECT_FALSE(request.do_not_cache);
    EXPECT_FALSE(gating.reported());
}

TEST(MemGatingDecision, WithoutARequestNothingIsAttachedOrMarked) {
    RecordingGating gating;
    // Bit 31 covers 0x1F00 and is set, so that access passes; bit 16 covers 0x1000 and is clear,
    // so that one is a violation. The page is mixed and would attach an intermediary if there were
    // a request.
    useBlocks(gating, 256, words({0xFFFE0000}));
    EXPECT_EQ(gating.applyGate(nullptr, 0x1F00, true, 0), REMAP_PASS);
    EXPECT_EQ(gating.applyGate(nullptr, 0x1000, true, 0), REMAP_IGNORE);
    ASSERT_TRUE(gating.reported());
    // The violation is still reported, with a null request, so a hook must cope with that.
    EXPECT_EQ(gating.calls.back().request, nullptr);
}

// Blocks of 256 bytes: the page at 0x1000 has block 0x1F00 non-secure, the
// rest secure.
struct IntermediaryTest : ::testing::Test {
    IntermediaryTest() { useBlocks(gating, 256, words({0x80000000})); }
    RecordingGating gating;
    // The intermediaries take the security of an access from this handler's flags, so the accesses
    // in these tests count as non-secure.
    FakeDownstream nonSecure{qfx::attr::SECURITY_BIT0};
};

TEST_F(IntermediaryTest, PassReturnsTheDownstreamResultUnchanged) {
    qfx::RequestRecord request;
    nonSecure.result = qfx::Tx_Result::DECODEABORT;
    // The decision passes since 0x1F00 is gate 1, so even a failing downstream status must come
    // back as it is.
    EXPECT_EQ(gating.firstIntermediary.handleRead(0x1F00, &request, &nonSecure).status,
              qfx::Tx_Result::DECODEABORT);
    EXPECT_EQ(gating.secondIntermediary.handleWrite(0x1F04, &request, &nonSecure).status,
              qfx::Tx_Result::DECODEABORT);
    EXPECT_EQ(nonSecure.forwards, 2);
    EXPECT_FALSE(nonSecure.grantPassed);
    // The path passed to the hooks tells the intermediaries apart: the first stands for path 0,
    // the second for path 1.
    EXPECT_EQ(gating.calls.front().path, 0);
    EXPECT_EQ(gating.calls.back().path, 1);
}

TEST_F(IntermediaryTest, IgnoreFillsExactlyTheBeatsWithZerosAndWritesNothing) {
    std::vector<uint8_t> data(3 * 8, 0xAA);  // three beats of eight bytes, no byte more
    qfx::RequestRecord request;
    request.data = data.data();
    request.beats = 3;
    request.setAccessWidth(8);
    // 0x1E00 is block 30, gate 0, so the read is refused. Three beats of eight bytes mean 24 zero
    // bytes, the full length of the buffer.
    EXPECT_EQ(gating.firstIntermediary.handleRead(0x1E00, &request, &nonSecure).status, qfx::Tx_Result::OK);
    EXPECT_EQ(data, std::vector<uint8_t>(data.size(), 0));
    // Filled again so that a refused write that touched the buffer would show.
    data.assign(data.size(), 0xAA);
    EXPECT_EQ(gating.firstIntermediary.handleWrite(0x1E00, &request, &nonSecure).status, qfx::Tx_Result::OK);
    EXPECT_EQ(data, std::vector<uint8_t>(data.size(), 0xAA));
    EXPECT_EQ(nonSecure.forwards, 0);
}

TEST_F(IntermediaryTest, IgnoreWithTheBeatSizeUnsetFillsNothing) {
    uint8_t byte = 0xAA;
    qfx::RequestRecord request;
    request.data = &byte;
    // Four beats with no access width set: the length cannot be worked out, and the one-byte
    // buffer must stay untouched while the answer is still OK.
    request.beats = 4;
    EXPECT_EQ(gating.firstIntermediary.handleRead(0x1E00, &request, &nonSecure).status, qfx::Tx_Result::OK);
    EXPECT_EQ(byte, 0xAA);
}

TEST_F(IntermediaryTest, AbortAnswersAbort) {
    // Turns the same refusal from ignore into abort, for reads and writes alike; nothing reaches
    // the downstream handler in either mode.
    gating.errorResponse = true;
    qfx::RequestRecord request;
    EXPECT_EQ(gating.firstIntermediary.handleRead(0x1E00, &request, &nonSecure).status,
              qfx::Tx_Result::ABORT);
    EXPECT_EQ(gating.firstIntermediary.handleWrite(0x1E00, &request, &nonSecure).status,
              qfx::Tx_Result::ABORT);
    EXPECT_EQ(nonSecure.forwards, 0);
}

}  // namespace
