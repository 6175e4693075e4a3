// A channel's address arithmetic: X counts and addresses split over two
// registers, increments with templates, the next line, the autoreload
// snapshot, the command-start check and the destination's readiness.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_trace_sources.h"
#include "tests/dma/controller/dmac_fixture.h"
#include "tests/dma/controller/trace_log.h"

namespace {

using dmac_test::DmacFixture;
using ns_uvo_dmac::ChannelReg;
using ns_uvo_dmac::UvoDmacChannel;
using Writes = std::vector<std::pair<ChannelReg, uint32_t>>;

// These are passed as the side argument of completeUnit, nextLine, advanceTemplate and getAddress.
// The source is also index 1 of templatePosition.
constexpr bool kSource = true;
constexpr bool kDestination = false;

// CH_CTRL: TRANSIZE, XTYPE, YTYPE, REGRELOADTYPE.
constexpr uint32_t ctrl(uint32_t tranSize, uint32_t xType = 1, uint32_t yType = 0, uint32_t reload = 0) {
    // The fields start at bits 0, 9, 12 and 18 and are not masked, so a value too wide for its
    // field would spill into the next one. ctrl(2, 1, 1) gives 2 | 0x200 | 0x1000 = 0x1202.
    // TRANSIZE is the power of two of the unit in bytes, so 2 means 4-byte units.
    return tranSize | xType << 9 | yType << 12 | reload << 18;
}
// Both flags lie above the bits that ctrl() fills, so they can be ORed onto its result.
constexpr uint32_t kUseSrcTrigIn = 1u << 25;
constexpr uint32_t kUseStream = 1u << 29;
// CH_ERRINFO.
constexpr uint32_t kCfgErr = 1u << 1;
constexpr uint32_t kRegValErr = 1u << 25;
constexpr uint32_t kCfgConflErr = 1u << 26;
// A bit number handed to bit(), unlike the CH_ERRINFO constants above, which are masks.
constexpr unsigned kStatErr = 17;

// Writes go out in list order. A register that is not listed keeps the value it has after the
// fixture starts, and several cases rely on counts being 0 that way.
void apply(UvoDmacChannel& channel, const Writes& writes) {
    for (const auto& [which, value] : writes) channel.reg(which).setValue(value);
}

uint32_t value(const UvoDmacChannel& channel, ChannelReg which) {
    return channel.reg(which).value();
}

// Only the registers listed in expected are compared, so a case that must prove something
// untouched has to name that register.
struct UnitCase {
    const char* label;
    Writes setup;
    bool sourceSide;
    Writes expected;
};

// The source uses the low 16 bits of CH_XSIZE, CH_XSIZEHI and CH_XADDRINC, the destination the
// high 16 bits. An increment is signed and counts units: 0xFFFF is -1, so 0x100000000 - 4 =
// 0xFFFFFFFC with an upper half of 0. In the borrow case the source count is 0x10000, low half 0
// and high half 1, and drops to 0xFFFF while 0x1234 and 0x5678 stay. In the destination template
// case positions 1 and 2 are skipped, so the address moves three increments: 0x200 + 3 * 4 =
// 0x20C, yet the count drops by just one.
const UnitCase kUnitCases[] = {
    {"negative increment crosses a 4 GiB boundary",
     {{ChannelReg::CH_CTRL, ctrl(2)},
      {ChannelReg::CH_XADDRINC, 0xFFFF},
      {ChannelReg::CH_SRCADDRHI, 1},
      {ChannelReg::CH_SRCADDR, 0},
      {ChannelReg::CH_XSIZE, 2}},
     kSource,
     {{ChannelReg::CH_SRCADDRHI, 0}, {ChannelReg::CH_SRCADDR, 0xFFFFFFFC}, {ChannelReg::CH_XSIZE, 1}}},
    {"X count borrows from its high half, the other side untouched",
     {{ChannelReg::CH_CTRL, ctrl(0)},
      {ChannelReg::CH_XADDRINC, 0x00010001},
      {ChannelReg::CH_XSIZE, 0x12340000},
      {ChannelReg::CH_XSIZEHI, 0x56780001}},
     kSource,
     {{ChannelReg::CH_XSIZE, 0x1234FFFF}, {ChannelReg::CH_XSIZEHI, 0x56780000}, {ChannelReg::CH_SRCADDR, 1}}},
    {"an X count of 0 stays 0 and the address still moves",
     {{ChannelReg::CH_CTRL, ctrl(3)}, {ChannelReg::CH_XADDRINC, 0x00020000}, {ChannelReg::CH_DESADDR, 0x100}},
     kDestination,
     {{ChannelReg::CH_XSIZE, 0}, {ChannelReg::CH_DESADDR, 0x110}}},
    {"destination template skips two positions of the increment",
     {{ChannelReg::CH_CTRL, ctrl(2)},
      {ChannelReg::CH_XADDRINC, 0x00010000},
      {ChannelReg::CH_TMPLTCFG, 3u << 16},
      {ChannelReg::CH_DESTMPLT, 0b1001},
      {ChannelReg::CH_DESADDR, 0x200},
      {ChannelReg::CH_XSIZE, 0x00040000}},
     kDestination,
     {{ChannelReg::CH_DESADDR, 0x20C}, {ChannelReg::CH_XSIZE, 0x00030000}}},
    {"an increment of 0 with a template repeats the address",
     {{ChannelReg::CH_CTRL, ctrl(2)},
      {ChannelReg::CH_TMPLTCFG, 3u << 8},
      {ChannelReg::CH_SRCTMPLT, 0b1001},
      {ChannelReg::CH_SRCADDR, 0x40}},
     kSource,
     {{ChannelReg::CH_SRCADDR, 0x40}}},
};

TEST(UvoDmacAddressing, CompleteUnit) {
    for (const UnitCase& c : kUnitCases) {
        SCOPED_TRACE(c.label);
        // The first case starts at 0x100000000, which needs an address wider than 32 bits. A new
        // fixture for each case keeps registers and template positions from carrying over.
        DmacFixture fixture(loom::Params{{"ADDR_WIDTH", "64"}});
        fixture.start();
        UvoDmacChannel& channel = fixture.dmac->channel(0);
        apply(channel, c.setup);
        channel.completeUnit(c.sourceSide);
        for (const auto& [which, expected] : c.expected) EXPECT_EQ(value(channel, which), expected);
    }
}

struct TemplateCase {
    // Index of the last position, not the number of positions: 3 gives positions 0 to 3.
    uint32_t size;
    uint32_t pattern;
    uint32_t from;
    // Untaken positions passed over, not counting the one the scan lands on.
    uint32_t skipped;
    uint32_t to;
};

// The scan starts one past from and wraps to 0 after position size. With pattern 0b0011 from 1,
// positions 2 and 3 are untaken, so two are skipped and the scan lands on 0. The last case runs
// the full 32-bit pattern: from 0 it passes positions 1 to 30 and stops at 31.
const TemplateCase kTemplateCases[] = {
    {3, 0b1001, 0, 2, 3},  // positions 0 and 3 taken
    {3, 0b1001, 3, 0, 0},  // the last position returns to 0
    {3, 0b0011, 1, 2, 0},  // the scan ends on the untaken last position
    {3, 0b1000, 3, 0, 0},  // bit 0 counts as taken whatever its value
    {3, 0b1010, 0, 0, 1}, {31, 0x80000000, 0, 30, 31},
};

TEST(UvoDmacAddressing, AdvanceTemplate) {
    for (const TemplateCase& c : kTemplateCases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + " pattern " + std::to_string(c.pattern) + " from " +
                     std::to_string(c.from));
        DmacFixture fixture;
        fixture.start();
        UvoDmacChannel& channel = fixture.dmac->channel(0);
        dma_test::TraceLog traces;
        traces.listen(fixture.dmac->traceSources().tmplt);
        // The source template size starts at bit 8 of CH_TMPLTCFG; the destination's starts at bit
        // 16.
        apply(channel, {{ChannelReg::CH_TMPLTCFG, c.size << 8}, {ChannelReg::CH_SRCTMPLT, c.pattern}});
        // Setting the position directly lets a case begin in the middle of the pattern without
        // stepping there first.
        channel.addressing().templatePosition[1] = c.from;
        EXPECT_EQ(channel.advanceTemplate(kSource), c.skipped);
        EXPECT_EQ(channel.addressing().templatePosition[1], c.to);
        std::ostringstream record;
        // std::hex stays in force for both numbers, so the 32-position case expects JUMP=0x1e and
        // BITPOS=0x1f.
        record << std::hex << "TMPLT CHANNEL=0x0 IS_SRC=1 JUMP=0x" << c.skipped << " BITPOS=0x" << c.to;
        EXPECT_EQ(traces.take(), std::vector<std::string>{record.str()});
    }
}

TEST(UvoDmacAddressing, StartValuesAndNextLine) {
    DmacFixture fixture;
    fixture.start();
    UvoDmacChannel& channel = fixture.dmac->channel(0);
    apply(channel, {{ChannelReg::CH_CTRL, ctrl(2, 1, 1)},
                    {ChannelReg::CH_SRCADDR, 0x1003},
                    {ChannelReg::CH_DESADDR, 0x2002},
                    {ChannelReg::CH_XSIZE, 0x00030003},
                    {ChannelReg::CH_XADDRINC, 0x00010001},
                    {ChannelReg::CH_YADDRSTRIDE, 0x00080010},
                    {ChannelReg::CH_YSIZE, 0x00030003}});
    // Besides recording where the line starts, this rounds both addresses down to the unit size:
    // with 4-byte units 0x1003 becomes 0x1000 and 0x2002 becomes 0x2000.
    channel.captureStartValues();
    EXPECT_EQ(value(channel, ChannelReg::CH_SRCADDR), 0x1000u);
    EXPECT_EQ(value(channel, ChannelReg::CH_DESADDR), 0x2000u);
    EXPECT_TRUE(channel.addressing().twoDimensional);
    EXPECT_FALSE(channel.sourceOnLastUnit());

    // Uses up the source's X count of 3, which leaves the address at 0x100C. The next line must
    // not start from there.
    for (int unit = 0; unit < 3; ++unit) channel.completeUnit(kSource);
    dma_test::TraceLog traces;
    traces.listen(fixture.dmac->traceSources().twod);
    // The stride counts units from the start of the line: 0x1000 + 0x10 * 4 = 0x1040, not 0x100C +
    // 0x40. The source X count is refilled to 3 and only the source half of CH_YSIZE drops.
    channel.nextLine(kSource);
    EXPECT_EQ(value(channel, ChannelReg::CH_SRCADDR), 0x1040u);
    EXPECT_EQ(value(channel, ChannelReg::CH_XSIZE), 0x00030003u);
    EXPECT_EQ(value(channel, ChannelReg::CH_YSIZE), 0x00030002u);
    EXPECT_EQ(channel.sourceState(), ns_uvo_dmac::thread_state_t::WAIT_FOR_NEXT_TRANS);
    EXPECT_EQ(traces.take(), std::vector<std::string>{"2D CHANNEL=0x0 IS_READ=1 NEXT ADDRESS=0x1040 "
                                                      "UPDATED XSIZE=0x3 REMAINING LINES=0x2"});
    // The destination has completed no unit, so its line still starts at 0x2000, and its stride of
    // 8 units gives 0x2000 + 0x20.
    channel.nextLine(kDestination);
    EXPECT_EQ(value(channel, ChannelReg::CH_DESADDR), 0x2020u);
    EXPECT_EQ(value(channel, ChannelReg::CH_YSIZE), 0x00020002u);
}

TEST(UvoDmacAddressing, TwoDimensionalFlagUsesOnlyTheLowXHalves) {
    struct Case {
        uint32_t yType;
        uint32_t xsize;
        uint32_t xsizeHi;
        uint32_t ysize;
        bool twoD;
    };
    // A transfer counts as 2D when YTYPE is set and one side has both a low X half and a Y count
    // that are not 0. The third case has a source count of 0x10000 through CH_XSIZEHI and is still
    // not 2D. In the last case X is set only for the source and Y only for the destination, so
    // neither side qualifies.
    const Case cases[] = {
        {0, 4, 0, 2, false},          {1, 4, 0, 2, true},
        {1, 0, 1, 2, false},          {1, 0x00040000, 0, 0x00020000, true},
        {1, 4, 0, 0x00020000, false},
    };
    for (const Case& c : cases) {
        DmacFixture fixture;
        fixture.start();
        UvoDmacChannel& channel = fixture.dmac->channel(0);
        apply(channel, {{ChannelReg::CH_CTRL, ctrl(0, 1, c.yType)},
                        {ChannelReg::CH_XSIZE, c.xsize},
                        {ChannelReg::CH_XSIZEHI, c.xsizeHi},
                        {ChannelReg::CH_YSIZE, c.ysize}});
        channel.captureStartValues();
        EXPECT_EQ(channel.addressing().twoDimensional, c.twoD) << c.xsize << " " << c.ysize;
    }
}

TEST(UvoDmacAddressing, ReloadSnapshotByReloadType) {
    struct Case {
        uint32_t type;
        bool source;
        bool destination;
    };
    // The counts come back for each type listed. An address needs bit 0 of the type as well as its
    // own bit, bit 1 for the source and bit 2 for the destination. Hence 3 (0b011) restores the
    // source address, while 6 (0b110) restores neither.
    const Case cases[] = {{1, false, false}, {3, true, false},  {4, false, false},
                          {5, false, true},  {6, false, false}, {7, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("REGRELOADTYPE " + std::to_string(c.type));
        DmacFixture fixture(loom::Params{{"ADDR_WIDTH", "64"}});
        fixture.start();
        UvoDmacChannel& channel = fixture.dmac->channel(0);
        const Writes start = {{ChannelReg::CH_CTRL, ctrl(0, 1, 0, c.type)},
                              {ChannelReg::CH_SRCADDR, 0x100},
                              {ChannelReg::CH_SRCADDRHI, 1},
                              {ChannelReg::CH_DESADDR, 0x200},
                              {ChannelReg::CH_DESADDRHI, 2},
                              {ChannelReg::CH_XSIZE, 0x00070005},
                              {ChannelReg::CH_XSIZEHI, 0x00090008},
                              {ChannelReg::CH_YSIZE, 0x00030004}};
        apply(channel, start);
        channel.takeReloadSnapshot();
        // The values differ from the snapshot in every register, so a register that was not
        // restored shows up in the checks below.
        apply(channel, {{ChannelReg::CH_SRCADDR, 0x1},
                        {ChannelReg::CH_SRCADDRHI, 0},
                        {ChannelReg::CH_DESADDR, 0x2},
                        {ChannelReg::CH_DESADDRHI, 0},
                        {ChannelReg::CH_XSIZE, 0},
                        {ChannelReg::CH_XSIZEHI, 0},
                        {ChannelReg::CH_YSIZE, 0}});
        channel.restoreReloadSnapshot();
        EXPECT_EQ(value(channel, ChannelReg::CH_XSIZE), 0x00070005u);
        EXPECT_EQ(value(channel, ChannelReg::CH_XSIZEHI), 0x00090008u);
        EXPECT_EQ(value(channel, ChannelReg::CH_YSIZE), 0x00030004u);
        // getAddress joins both halves: 1 and 0x100 give 0x100000100. Without a reload the
        // overwritten pair 0 and 1 gives 0x1.
        EXPECT_EQ(channel.getAddress(kSource), c.source ? 0x100000100u : 0x1u);
        EXPECT_EQ(channel.getAddress(kDestination), c.destination ? 0x200000200u : 0x2u);
    }
}

TEST(UvoDmacAddressing, ReloadPending) {
    struct Case {
        uint32_t type;
        uint32_t autoConfig;
        bool pending;
    };
    // Pending takes a reload type other than 0 together with a CH_AUTOCFG setting. Either a count
    // in the low bits or bit 16 alone is enough, but neither helps when the type is 0.
    const Case cases[] = {
        {0, 3, false}, {0, 1u << 16, false}, {1, 0, false}, {1, 2, true}, {7, 1u << 16, true}};
    for (const Case& c : cases) {
        DmacFixture fixture;
        fixture.start();
        UvoDmacChannel& channel = fixture.dmac->channel(0);
        apply(channel,
              {{ChannelReg::CH_CTRL, ctrl(0, 1, 0, c.type)}, {ChannelReg::CH_AUTOCFG, c.autoConfig}});
        EXPECT_EQ(channel.reloadPending(), c.pending) << c.type << " " << c.autoConfig;
    }
}

struct ConfigCase {
    const char* label;
    const char* dataWidth;
    Writes setup;
    // The exact CH_ERRINFO value, so an extra bit fails the case too. 0 also means the error bit
    // in CH_STATUS must stay clear.
    uint32_t errorInfo;
};

// A unit wider than the bus gives kRegValErr (8 bytes are 64 bits, too wide for a 32-bit bus), and
// settings that exclude each other give kCfgConflErr. Each brings kCfgErr with it, and both can be
// reported at once. The 2D template case leaves CH_YSIZE unset and still conflicts, so YTYPE
// decides there, not the line count. For source triggers the field at bit 10 of CH_SRCTRIGINCFG
// matters: left at 0, several lines are accepted.
const ConfigCase kConfigCases[] = {
    {"a plain 1D copy", "32", {{ChannelReg::CH_CTRL, ctrl(2)}}, 0},
    {"8-byte units on a 32-bit bus", "32", {{ChannelReg::CH_CTRL, ctrl(3)}}, kCfgErr | kRegValErr},
    {"8-byte units on a 64-bit bus", "64", {{ChannelReg::CH_CTRL, ctrl(3)}}, 0},
    {"both reports: wide units and a wrapped stream",
     "32",
     {{ChannelReg::CH_CTRL, ctrl(3, 2) | kUseStream}},
     kCfgErr | kRegValErr | kCfgConflErr},
    {"a continued 1D stream", "32", {{ChannelReg::CH_CTRL, ctrl(2, 1) | kUseStream}}, 0},
    {"a stream with source flow control",
     "32",
     {{ChannelReg::CH_CTRL, ctrl(2, 1) | kUseStream | kUseSrcTrigIn},
      {ChannelReg::CH_SRCTRIGINCFG, 2u << 10}},
     kCfgErr | kCfgConflErr},
    {"a 2D stream filled in X",
     "32",
     {{ChannelReg::CH_CTRL, ctrl(2, 3, 1) | kUseStream}},
     kCfgErr | kCfgConflErr},
    {"a 2D stream continued in X and Y", "32", {{ChannelReg::CH_CTRL, ctrl(2, 1, 1) | kUseStream}}, 0},
    {"a source template in 2D",
     "32",
     {{ChannelReg::CH_CTRL, ctrl(2, 1, 1)}, {ChannelReg::CH_TMPLTCFG, 2u << 8}},
     kCfgErr | kCfgConflErr},
    {"a source template in 1D",
     "32",
     {{ChannelReg::CH_CTRL, ctrl(2)}, {ChannelReg::CH_TMPLTCFG, 2u << 8}},
     0},
    {"source flow control over several lines",
     "32",
     {{ChannelReg::CH_CTRL, ctrl(2, 1, 1) | kUseSrcTrigIn},
      {ChannelReg::CH_SRCTRIGINCFG, 3u << 10},
      {ChannelReg::CH_YSIZE, 2}},
     kCfgErr | kCfgConflErr},
    {"command triggers over several lines",
     "32",
     {{ChannelReg::CH_CTRL, ctrl(2, 1, 1) | kUseSrcTrigIn}, {ChannelReg::CH_YSIZE, 2}},
     0},
};

TEST(UvoDmacAddressing, CheckConfiguration) {
    for (const ConfigCase& c : kConfigCases) {
        SCOPED_TRACE(c.label);
        DmacFixture fixture(loom::Params{{"DATA_WIDTH", c.dataWidth}});
        fixture.start();
        UvoDmacChannel& channel = fixture.dmac->channel(0);
        apply(channel, c.setup);
        channel.checkConfiguration();
        EXPECT_EQ(value(channel, ChannelReg::CH_ERRINFO), c.errorInfo);
        EXPECT_EQ(channel.reg(ChannelReg::CH_STATUS).bit(kStatErr), c.errorInfo != 0);
    }
}

TEST(UvoDmacAddressing, DestinationReady) {
    struct Case {
        const char* label;
        uint32_t control;
        uint32_t startXSize;  // at the command start
        uint32_t startYSize;
        uint32_t xsize;  // when asked
        uint32_t ysize;
        uint32_t fifoBytes;
        uint32_t unitsRead;
        uint32_t unitsWritten;
        bool ready;
    };
    // With data in the FIFO, a whole 4-byte unit is needed, so 3 bytes are not enough. With an
    // empty FIFO the destination may go on only where it is filling. In X that is after the
    // source's 2 units, with 3 of the destination's 5 left. In Y it is once the source has no
    // lines left, or has one line left whose X count is already 0.
    const Case cases[] = {
        {"a unit in the FIFO", ctrl(2), 0x00040004, 0, 0x00040004, 0, 4, 0, 0, true},
        {"less than a unit in the FIFO", ctrl(2), 0x00040004, 0, 0x00040004, 0, 3, 0, 0, false},
        {"X fill part reached", ctrl(2, 3), 0x00050002, 0, 0x00030000, 0, 0, 2, 2, true},
        {"X fill part not yet reached", ctrl(2, 3), 0x00050002, 0, 0x00040001, 0, 0, 1, 1, false},
        {"Y fill with the source lines done", ctrl(2, 1, 3), 0x00020002, 0x00030001, 0x00020000, 0x00020000,
         0, 2, 2, true},
        {"Y fill on the last source line still reading", ctrl(2, 1, 3), 0x00020002, 0x00030001, 0x00020001,
         0x00030001, 0, 1, 1, false},
        {"Y fill on the last source line, its X count done", ctrl(2, 1, 3), 0x00020002, 0x00030001,
         0x00010000, 0x00030001, 0, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DmacFixture fixture;
        fixture.start();
        UvoDmacChannel& channel = fixture.dmac->channel(0);
        apply(channel, {{ChannelReg::CH_CTRL, c.control},
                        {ChannelReg::CH_XSIZE, c.startXSize},
                        {ChannelReg::CH_YSIZE, c.startYSize}});
        // Must run between the two sets of writes: it records the counts at the command start, and
        // the next writes then stand for a transfer already under way.
        channel.captureStartValues();
        apply(channel, {{ChannelReg::CH_XSIZE, c.xsize}, {ChannelReg::CH_YSIZE, c.ysize}});
        const std::vector<uint8_t> bytes(c.fifoBytes, 0xA5);
        if (!bytes.empty()) {
            // A failed push ends the whole test, since the readiness check would otherwise run
            // against the wrong FIFO level.
            ASSERT_TRUE(channel.fifo().push(bytes.data(), c.fifoBytes));
        }
        // No unit is really moved here, so the progress counters are set by hand to agree with the
        // remaining counts.
        channel.addressing().unitsRead = c.unitsRead;
        channel.addressing().unitsWritten = c.unitsWritten;
        EXPECT_EQ(channel.destinationReady(), c.ready);
    }
}

TEST(UvoDmacAddressing, SourceOnLastUnit) {
    DmacFixture fixture;
    fixture.start();
    UvoDmacChannel& channel = fixture.dmac->channel(0);
    apply(channel, {{ChannelReg::CH_CTRL, ctrl(0)}, {ChannelReg::CH_XSIZE, 2}});
    channel.captureStartValues();
    EXPECT_FALSE(channel.sourceOnLastUnit());
    // Takes the source count from 2 to 1. The last unit is the one still to be read, so the answer
    // turns true at 1, not at 0.
    channel.completeUnit(kSource);
    EXPECT_TRUE(channel.sourceOnLastUnit());
}

}  // namespace
