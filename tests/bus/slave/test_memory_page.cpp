/*
 * Checks how a slave divides a 4 KiB page into equal regions and what each region holds: its read
 * and write decisions, storage pointers, latencies and marks. The tests change the slave through
 * its access maps and storage calls, or the page directly through its write and mark calls, then
 * inspect the regions of the page. Much depends on order, since a page may be built from maps
 * already set or be split and merged afterwards. Two further angles are the revocation seen by an
 * attached bus master and the trace events that the same changes emit.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bus/slave/bus_slave_qedi.h"
#include "framework/sched/simulation_engine.h"
#include "tests/bus/slave/slave_fixture.h"
#include "tests/framework/trace/trace_test_support.h"

namespace qfx::testing {
namespace {

// The page covers 0x3000 to 0x3FFF. Calls on the slave take an exclusive end, 0x4000 for the whole
// page, whereas Range and the mark calls use an inclusive last address, 0x3FFF.
constexpr uint64_t kPageBase = 0x3000;
using Range = loom::range_t<uint64_t>;

// A slave whose whole address space is memory, and its page at kPageBase.
struct PageTest : ::testing::Test {
    std::unique_ptr<BusSlave> slave = makeSlave();

    PageTest() { slave->setAccess(0, kEverything, ACCESS_READ_WRITE, DO_DATA_ACCESS); }
    // Looked up on every call because several tests replace the slave; a reference obtained
    // earlier belongs to the old one.
    MemoryPage& page() { return *slave->getPage(kPageBase); }
    // Tests compare against this pointer itself, not just the bytes, to tell a region that shares
    // the template from one that has a copy.
    const uint8_t* fill() { return slave->fillTemplate().regionAt(0).readStorage; }
    // Makes [kPageBase + from, kPageBase + to) downstream registers.
    void downstream(uint64_t from, uint64_t to) {
        slave->setAccess(kPageBase + from, kPageBase + to, ACCESS_READ_WRITE, DO_DOWNSTREAM_BUS_ACCESS);
    }
};

// The shift is the log2 of the region size, and the coarsest size that puts every decision
// boundary within the page on a region edge is expected. Memory from 0x3100 to 0x3180 needs steps
// of 0x80, so the shift is 7 and the page has 32 regions. A uniform page stays at shift 12 with
// one region and no table.
TEST(MemoryPageRegions, SplitAsFineAsTheDecisionMapsNeedWithTheFillAdvancedPerRegion) {
    struct Case {
        const char* what;
        uint64_t from, to;  // memory; the rest of the space is downstream
        uint32_t shift;
    };
    const Case cases[] = {
        {"memory over the whole page", kPageBase, kPageBase + 0x1000, 12},
        {"memory over the lower half", kPageBase, kPageBase + 0x800, 11},
        {"128 bytes of memory", kPageBase + 0x100, kPageBase + 0x180, 7},
        // The entry that starts below the page does not make it finer.
        {"memory from below the page", kPageBase - 0x100, kPageBase + 0x800, 11},
    };
    for (const Case& c : cases) {
        // Covers both ways to the same layout: a page created from finished maps, and an existing
        // page that setAccess has to split.
        for (const bool pageFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (pageFirst ? ", page made first" : ", maps set first"));
            auto slave = makeSlave();
            if (pageFirst) slave->getPage(kPageBase);
            slave->setAccess(c.from, c.to, ACCESS_READ_WRITE, DO_DATA_ACCESS);
            MemoryPage& page = *slave->getPage(kPageBase);
            ASSERT_EQ(page.shift(), c.shift);
            EXPECT_EQ(page.hasTable(), c.shift < 12);
            const uint8_t* fill = slave->fillTemplate().regionAt(0).readStorage;
            for (uint32_t i = 0; i < page.regionCount(); ++i) {
                // With shift 7, region 2 starts at 0x3100 and is the only one in the 128-byte case
                // that is memory.
                const uint64_t start = kPageBase + (uint64_t{i} << c.shift);
                const uint32_t mode =
                    start >= c.from && start < c.to ? DO_DATA_ACCESS : DO_DOWNSTREAM_BUS_ACCESS;
                const RegionRecord& r = page.regionAt(i);
                EXPECT_EQ(r.readDecision(), mode) << "region " << i;
                EXPECT_EQ(r.writeDecision(), mode) << "region " << i;
                // Downstream regions also carry an advanced fill pointer, so the decision, not the
                // pointer, tells whether a region is memory.
                EXPECT_EQ(r.readStorage, fill + (start - kPageBase)) << "region " << i;
                EXPECT_TRUE(r.has(region::SHARED_READ)) << "region " << i;
            }
        }
    }
}

TEST_F(PageTest, SplittingCopiesLatenciesAndAdvancesProvidedStorage) {
    std::vector<uint8_t> owner(0x1000);
    // Given while the page is one region. The later split at 0xC00, a multiple of 0x400 but not of
    // 0x800, makes four 1 KiB regions that must each inherit the latencies and a pointer moved on
    // by their own offset.
    slave->provideStorage(kPageBase, kPageBase + 0x1000, owner.data(), 3, 7, 9);
    downstream(0xC00, 0x1000);
    MemoryPage& p = page();
    ASSERT_EQ(p.shift(), 10u);
    for (uint32_t i = 0; i < 4; ++i) {
        const RegionRecord& r = p.regionAt(i);
        EXPECT_EQ(r.readStorage, owner.data() + i * 0x400);
        EXPECT_EQ(r.writeStorage, owner.data() + i * 0x400);
        EXPECT_EQ(r.readLatency, 7u);
        EXPECT_EQ(r.writeLatency, 9u);
    }
}

TEST_F(PageTest, FirstWriteCopiesTheFillIntoTheRegionOnly) {
    slave->setFillPattern(5, 7);
    downstream(0x800, 0x1000);
    MemoryPage& p = page();
    // The argument is an offset in the page and selects the region that contains it, here the
    // lower 2 KiB.
    p.makeWritable(0x10, true);

    const RegionRecord& written = p.regionAt(0);
    EXPECT_FALSE(written.has(region::SHARED_READ));
    EXPECT_NE(written.readStorage, fill());
    // Reads have to follow the write storage, otherwise a write to the region would not be seen by
    // later reads.
    EXPECT_EQ(written.readStorage, written.writeStorage);
    EXPECT_EQ(std::memcmp(written.readStorage, fill(), 0x800), 0);
    written.writeStorage[0] = 0xEE;
    EXPECT_EQ(fill()[0], 5) << "the fill template stays as it was";

    const RegionRecord& other = p.regionAt(1);
    EXPECT_TRUE(other.has(region::SHARED_READ));
    EXPECT_EQ(other.readStorage, fill() + 0x800);
    // A region without write storage has not been written; its copy is made only when a write
    // needs it.
    EXPECT_EQ(other.writeStorage, nullptr);
}

// Storage provided for reads alone must not receive writes. The region gets a separate zeroed
// buffer for them, without a copy of the 0xAB bytes, and reads keep coming from the owner, so the
// two sides differ from then on.
TEST_F(PageTest, ProvidedReadStorageGetsZeroedWriteStorageOfItsOwn) {
    std::vector<uint8_t> owner(0x1000, 0xAB);
    slave->provideReadStorage(kPageBase, kPageBase + 0x1000, owner.data());
    MemoryPage& p = page();
    p.makeWritable(0x20, true);
    const RegionRecord& r = p.regionAt(0);
    EXPECT_EQ(r.readStorage, owner.data());
    ASSERT_NE(r.writeStorage, nullptr);
    EXPECT_NE(r.writeStorage, owner.data());
    EXPECT_EQ(std::vector<uint8_t>(r.writeStorage, r.writeStorage + 0x1000), std::vector<uint8_t>(0x1000, 0));
    EXPECT_EQ(owner[0x20], 0xAB);
}

// The ends of a mark are clipped to the page before the region size is chosen. The range 0x3C00 to
// 0x4FFF counts as 0x3C00 to 0x3FFF, which needs 1 KiB regions and marks region 3. A mark that
// covers the whole page needs no split.
TEST_F(PageTest, MarksSplitThePageOnlyAsFarAsTheirRangeNeeds) {
    struct Case {
        const char* what;
        Range range;
        uint32_t shift;
        uint32_t firstMarked, lastMarked;  // region indexes
    };
    const Case cases[] = {
        {"the upper half", {kPageBase + 0x800, kPageBase + 0xFFF}, 11, 1, 1},
        {"256 bytes", {kPageBase + 0x100, kPageBase + 0x1FF}, 8, 1, 1},
        {"from the page below into the lower half", {kPageBase - 0x1000, kPageBase + 0x7FF}, 11, 0, 0},
        {"from the last quarter past the page", {kPageBase + 0xC00, kPageBase + 0x1FFF}, 10, 3, 3},
        {"the whole page", {kPageBase, kPageBase + 0xFFF}, 12, 0, 0},
    };
    struct Mark {
        // A pointer to member lets the same cases run for the read and the write mark.
        void (MemoryPage::*mark)(Range);
        uint16_t flag;
    };
    for (const Mark m : {Mark{&MemoryPage::markReadAttached, region::READ_ATTACHED},
                         Mark{&MemoryPage::markWriteAttached, region::WRITE_ATTACHED}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (m.flag == region::READ_ATTACHED ? ", read" : ", write"));
            // Built directly instead of fetched from the slave, so each case starts unsplit and
            // without marks from the case before.
            MemoryPage p(kPageBase, *slave);
            (p.*m.mark)(c.range);
            ASSERT_EQ(p.shift(), c.shift);
            for (uint32_t i = 0; i < p.regionCount(); ++i) {
                // The mask covers both kinds of mark, so setting the wrong one fails too.
                EXPECT_EQ(p.regionAt(i).flags & region::MARKS,
                          i >= c.firstMarked && i <= c.lastMarked ? m.flag : 0)
                    << "region " << i;
            }
        }
    }
}

// A whole-page mark could be held by a single region, but here each half has its own written copy.
// Collapsing the page would drop one of them, so the mark has to be set on both regions instead.
TEST_F(PageTest, WholePageMarkOnASplitPageKeepsEveryRegion) {
    downstream(0x800, 0x1000);
    MemoryPage& p = page();
    p.makeWritable(0, true);
    p.makeWritable(0x800, true);
    uint8_t* lower = p.regionAt(0).writeStorage;
    uint8_t* upper = p.regionAt(1).writeStorage;
    lower[0] = 0x11;
    upper[0] = 0x22;

    p.markReadAttached({kPageBase, kPageBase + 0xFFF});
    p.markWriteAttached({kPageBase, kPageBase + 0xFFF});

    ASSERT_TRUE(p.hasTable());
    EXPECT_EQ(p.shift(), 11u);
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(p.regionAt(i).flags & region::MARKS, region::READ_ATTACHED | region::WRITE_ATTACHED);
    EXPECT_EQ(p.regionAt(0).readStorage, lower);
    EXPECT_EQ(p.regionAt(1).readStorage, upper);
    EXPECT_EQ(p.regionAt(0).readStorage[0], 0x11);
    EXPECT_EQ(p.regionAt(1).readStorage[0], 0x22);
}

TEST_F(PageTest, RunsCoverContiguousMemoryAroundTheOffset) {
    // Four 1 KiB regions; the last one is written but never read.
    std::vector<uint8_t> owner(0x1000);
    std::vector<uint8_t> elsewhere(0x800);
    // One buffer over the whole page, then reads of the last 1 KiB made to abort, which splits the
    // page into four regions whose storage still runs on from one to the next.
    const auto splitWithProvided = [&] {
        slave->provideReadWriteStorage(kPageBase, kPageBase + 0x1000, owner.data());
        slave->setAccess(kPageBase + 0xC00, kPageBase + 0x1000, ACCESS_READ, ABORT_DATA_ACCESS);
    };
    struct Case {
        const char* what;
        std::function<void()> setUp;
        bool read;
        uint32_t offset;
        Range range;
        // True when the opposite direction can use the same run. In the first case it is true
        // although the single region still reads the shared fill, while on the split page with
        // shared fill the missing write storage makes it false.
        bool otherSideToo;
    };
    const Range wholePage{kPageBase, kPageBase + 0xFFF};
    // A run grows from the region of the offset in both directions while the decision stays memory
    // and each pointer continues the one before. With the second buffer starting at 0x800, offset
    // 0x3FF gives 0x3000 to 0x37FF and offset 0xC00 gives 0x3800 to 0x3FFF.
    const Case cases[] = {
        {"one region, both sides memory", [] {}, true, 0x123, wholePage, true},
        {"one region, writes downstream",
         [&] { slave->setAccess(0, kEverything, ACCESS_WRITE, DO_DOWNSTREAM_BUS_ACCESS); }, true, 0x123,
         wholePage, false},
        {"reads stop at the aborting region",
         splitWithProvided,
         true,
         0x400,
         {kPageBase, kPageBase + 0xBFF},
         true},
        {"writes run over it, without reads", splitWithProvided, false, 0x400, wholePage, false},
        {"shared fill: reads run, writes have no storage",
         [&] { downstream(0xC00, 0x1000); },
         true,
         0x800,
         {kPageBase, kPageBase + 0xBFF},
         false},
        {"storage that does not continue ends the run",
         [&] {
             splitWithProvided();
             slave->provideReadWriteStorage(kPageBase + 0x800, kPageBase + 0x1000, elsewhere.data());
         },
         true,
         0x3FF,
         {kPageBase, kPageBase + 0x7FF},
         true},
        {"and starts the next one",
         [&] {
             splitWithProvided();
             slave->provideReadWriteStorage(kPageBase + 0x800, kPageBase + 0x1000, elsewhere.data());
         },
         false,
         0xC00,
         {kPageBase + 0x800, kPageBase + 0xFFF},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setup lambdas reach the slave through the fixture, so they act on this new one. They
        // must run before page() is asked for its run.
        slave = makeSlave();
        slave->setAccess(0, kEverything, ACCESS_READ_WRITE, DO_DATA_ACCESS);
        c.setUp();
        const MemoryPage::Run run = c.read ? page().readRunAt(c.offset) : page().writeRunAt(c.offset);
        EXPECT_EQ(run.range.first, c.range.first);
        EXPECT_EQ(run.range.last, c.range.last);
        EXPECT_EQ(run.otherSideToo, c.otherSideToo);
    }
}

// Once both halves are memory again, one region would do, but it has only one pointer per side.
// The page can merge only if the upper half's storage continues the lower half's, as with the fill
// or one buffer; a written half or two separate buffers keep it split.
TEST_F(PageTest, SetAccessCollapsesASplitPageOnlyWhenNothingIsLost) {
    std::vector<uint8_t> owner(0x1000);
    std::vector<uint8_t> lowerHalf(0x800);
    std::vector<uint8_t> upperHalf(0x800);
    struct Case {
        const char* what;
        std::function<void(MemoryPage&)> setUp;
        bool collapses;  // the single region keeps region 0's storage
    };
    const Case cases[] = {
        {"both halves read the fill", [](MemoryPage&) {}, true},
        {"provided storage over the whole page",
         [&](MemoryPage&) { slave->provideReadWriteStorage(kPageBase, kPageBase + 0x1000, owner.data()); },
         true},
        {"one half written", [](MemoryPage& p) { p.makeWritable(0, true); }, false},
        {"halves provided from two buffers",
         [&](MemoryPage&) {
             slave->provideReadWriteStorage(kPageBase, kPageBase + 0x800, lowerHalf.data());
             slave->provideReadWriteStorage(kPageBase + 0x800, kPageBase + 0x1000, upperHalf.data());
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        slave = makeSlave();
        slave->setAccess(0, kEverything, ACCESS_READ_WRITE, DO_DATA_ACCESS);
        downstream(0x800, 0x1000);
        MemoryPage& p = page();
        c.setUp(p);
        // Marks region 0 so that a merge has a mark to drop.
        p.markReadAttached({kPageBase, kPageBase + 0x7FF});
        // Copied by value, because the setAccess call below may rebuild the regions of the page.
        const RegionRecord before[2] = {p.regionAt(0), p.regionAt(1)};
        // Skipped when the halves share the fill, since there is no write storage then.
        if (before[0].writeStorage != nullptr) before[0].writeStorage[0] = 0x5A;

        slave->setAccess(kPageBase + 0x800, kPageBase + 0x1000, ACCESS_READ_WRITE, DO_DATA_ACCESS);

        ASSERT_EQ(p.hasTable(), !c.collapses);
        EXPECT_EQ(p.regionAt(0).readDecision(), DO_DATA_ACCESS);
        EXPECT_EQ(p.regionAt(0).writeDecision(), DO_DATA_ACCESS);
        // A merged page has a single region, so only region 0 is compared; an unmerged one is
        // checked on both halves.
        for (uint32_t i = 0; i < p.regionCount(); ++i) {
            EXPECT_EQ(p.regionAt(i).readStorage, before[i].readStorage) << "region " << i;
            EXPECT_EQ(p.regionAt(i).writeStorage, before[i].writeStorage) << "region " << i;
            EXPECT_EQ(p.regionAt(i).has(region::SHARED_READ), before[i].has(region::SHARED_READ))
                << "region " << i;
        }
        if (c.collapses) {
            EXPECT_EQ(p.regionAt(0).flags & region::MARKS, 0);
        }
        if (before[0].writeStorage != nullptr) {
            EXPECT_EQ(p.regionAt(0).readStorage[0], 0x5A);
        }
    }
}

// A master first obtains a direct pointer into the owner's buffer. Withdrawing that buffer must
// revoke the grant, clear the marks and send reads back to the shared fill, since otherwise the
// master or the page could go on using memory the owner has taken back.
TEST_F(PageTest, WithdrawnStorageLeavesNoPointerOrGrantOnIt) {
    std::vector<uint8_t> owner(0x1000);
    std::vector<uint8_t> other(0x1000);
    struct Case {
        const char* what;
        // The parameter types must match the slave's declarations exactly for the member pointers
        // to convert.
        void (BusSlave::*provide)(unsigned long, unsigned long, unsigned char*);
        unsigned char* storage;
        const uint8_t* readStorage;  // nullptr: the fill, shared
        const uint8_t* writeStorage;
    };
    const Case cases[] = {
        {"both sides withdrawn", &BusSlave::provideReadWriteStorage, nullptr, nullptr, nullptr},
        {"reads withdrawn, new write storage", &BusSlave::provideWriteStorage, other.data(), nullptr,
         other.data()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        slave = makeSlave();
        slave->setAccess(0, kEverything, ACCESS_READ_WRITE, DO_DATA_ACCESS);
        slave->provideReadWriteStorage(kPageBase, kPageBase + 0x1000, owner.data());
        ReadMaster master(*slave);
        FakeBusMasterObserver observer;
        // Attached before the access and the withdrawal, so no revocation can be missed.
        master.channel->addBusMasterObserver(&observer);
        uint8_t data[4];
        RequestRecord record = singleBeat(data, 4);
        // Asks for direct access, after which the record carries the storage pointer checked
        // below.
        record.directWanted = 1;
        ASSERT_EQ(master.access(kPageBase + 0x10, record).status, Tx_Result::OK);
        ASSERT_EQ(record.readStorage, owner.data());

        (slave.get()->*c.provide)(kPageBase, kPageBase + 0x1000, c.storage);

        // One notification is expected for the page even when both sides are withdrawn, and its
        // range is inclusive.
        EXPECT_EQ(observer.events, std::vector<std::string>{"revoke 3000-3fff"});
        const RegionRecord& r = page().regionAt(0);
        EXPECT_EQ(r.readStorage, c.readStorage != nullptr ? c.readStorage : fill());
        EXPECT_EQ(r.has(region::SHARED_READ), c.readStorage == nullptr);
        EXPECT_EQ(r.writeStorage, c.writeStorage);
        EXPECT_EQ(r.flags & region::MARKS, 0);
    }
}

// Providing the upper half splits a page that already has a written copy, and region 0 keeps its
// part of that copy. After the withdrawal region 1 reads the fill at its own offset, not the upper
// half of the old copy.
TEST_F(PageTest, WithdrawingHalfAPageKeepsWhatTheOtherHalfWrote) {
    std::vector<uint8_t> owner(0x800);
    MemoryPage& p = page();
    p.makeWritable(0, true);
    p.regionAt(0).writeStorage[0x10] = 0x77;
    slave->provideReadWriteStorage(kPageBase + 0x800, kPageBase + 0x1000, owner.data());
    ASSERT_EQ(p.shift(), 11u);
    slave->provideReadWriteStorage(kPageBase + 0x800, kPageBase + 0x1000, nullptr);

    EXPECT_EQ(p.regionAt(0).readStorage[0x10], 0x77);
    EXPECT_FALSE(p.regionAt(0).has(region::SHARED_READ));
    EXPECT_EQ(p.regionAt(1).readStorage, fill() + 0x800);
    EXPECT_TRUE(p.regionAt(1).has(region::SHARED_READ));
    EXPECT_EQ(p.regionAt(1).writeStorage, nullptr);
}

// "DMI_BUS_SLAVE" events of the storage side, as "operation address size
// storage" with the storage written as "owner+offset", "0" or the number.
struct TracedPage : ::testing::Test {
    // Declared before the slave that holds its address, so it is destroyed after it.
    NoSystem context;
    BusSlave slave{"board:slave", &context, 0x10000, 3};
    std::vector<uint8_t> owner = std::vector<uint8_t>(0x1000);
    trace_test::RecordCollector collector;
    QTX::v1::EventClass* events = nullptr;

    TracedPage() {
        auto* qedi = dynamic_cast<BusSlave::BusSlave_QEDI*>(slave.debugInterfaces().at("slave"));
        // The mask 0xF selects all four fields, so one record describes a whole event and the
        // fields are found by their offsets.
        events = qedi->dmi.getEventClass(0xF);
        collector.subscribe(events);
        slave.setAccess(0, kEverything, ACCESS_READ_WRITE, DO_DATA_ACCESS);
    }
    ~TracedPage() override { collector.unsubscribe(events); }

    // Formats the records gathered so far and clears them, so each expectation sees only the
    // events since the previous call.
    std::vector<std::string> take() {
        std::vector<std::string> texts;
        for (const auto& record : collector.records) {
            uint32_t operation, size;
            uint64_t address, storage;
            std::memcpy(&operation, &record[events->getFieldOffset(0)], 4);
            std::memcpy(&address, &record[events->getFieldOffset(1)], 8);
            std::memcpy(&size, &record[events->getFieldOffset(2)], 4);
            std::memcpy(&storage, &record[events->getFieldOffset(3)], 8);
            const uint64_t ownerAt = reinterpret_cast<uintptr_t>(owner.data());
            char text[80];
            // Heap addresses differ between runs; writing them relative to the owner's buffer
            // keeps the expected texts fixed. The end of the buffer is exclusive.
            if (storage >= ownerAt && storage < ownerAt + owner.size())
                std::snprintf(text, sizeof text, "%u %llx %x owner+%llx", operation,
                              static_cast<unsigned long long>(address), size,
                              static_cast<unsigned long long>(storage - ownerAt));
            else
                std::snprintf(text, sizeof text, "%u %llx %x %llx", operation,
                              static_cast<unsigned long long>(address), size,
                              static_cast<unsigned long long>(storage));
            texts.push_back(text);
        }
        collector.records.clear();
        return texts;
    }
};

// Each text starts with 5 for SET_STORAGE or 4 for CLEAR, and its numbers after that are
// hexadecimal. The steps build on each other, as every change starts from the storage the previous
// one left.
TEST_F(TracedPage, StorageChangesEmitSetStorageAndClear) {
    MemoryPage& p = *slave.getPage(kPageBase);
    // For a region on the shared fill the storage field holds the region's own address, 3000,
    // rather than a host pointer.
    EXPECT_EQ(take(), std::vector<std::string>{"5 3000 1000 3000"}) << "a new page reads the fill";

    p.makeWritable(0, true);
    // The private copy is not announced by a SET_STORAGE event; only the old state is cleared.
    EXPECT_EQ(take(), (std::vector<std::string>{"4 3000 1000 0", "4 3000 1000 0"})) << "copy on first write";

    slave.provideReadWriteStorage(kPageBase, kPageBase + 0x1000, owner.data());
    EXPECT_EQ(take(), (std::vector<std::string>{"5 3000 1000 owner+0", "4 3000 1000 0", "4 3000 1000 0"}))
        << "a whole page re-pointed is revoked";

    slave.provideReadWriteStorage(kPageBase + 0x800, kPageBase + 0x1000, nullptr);
    // The split reports the storage of both halves in address order, the lower one still on the
    // owner's buffer, before the clears for 0x3800 alone.
    EXPECT_EQ(take(), (std::vector<std::string>{"5 3000 800 owner+0", "5 3800 800 3800", "4 3800 800 0",
                                                "4 3800 800 0"}))
        << "a split page: only the withdrawn region is revoked";
}

}  // namespace
}  // namespace qfx::testing
