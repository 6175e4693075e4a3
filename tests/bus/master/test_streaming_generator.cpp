// The streaming generator over a fake memory that grants, refuses and revokes
// direct access, and over a fast RAM of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/bus/fastram/fast_ram_fixture.h"
#include "tests/bus/master/master_fixture.h"

namespace qfx::testing {
namespace {

using StreamingMaster = MasterOnMemory<StreamingTransactionGeneratorFactory>;

// The largest count a caller can ask for, so the size of a chunk is then limited by the generator
// and not by the request.
constexpr uint32_t kAll = 0xFFFFFFFFu;

// The outcome of one getData call. The count goes in as the number of bytes wanted and comes back
// as the number given.
struct Chunk {
    bool ok;
    const uint8_t* pointer;
    uint32_t count;
};

// A streaming generator on a fake memory whose byte at address a is a % 251.
struct Stream {
    explicit Stream(uint64_t memorySize = 0x10000) : bus(memorySize) {
        // 251 does not divide the page size, so neighbouring pages differ at the same offset:
        // address 0 holds 0, while 0x1000 holds 4096 % 251 = 80. Data taken from the wrong page
        // therefore shows up in a comparison.
        for (uint64_t a = 0; a < 0x10000; ++a) *bus.memory.bytes(a) = static_cast<uint8_t>(a % 251);
        generator.reset(bus.master.createStreamingTransactionGenerator());
    }

    // getData, with a pointer that it must overwrite.
    Chunk next(uint32_t wanted = kAll) {
        // Neither null nor part of the memory, so a getData that fails without clearing the
        // pointer is caught by expectNothing.
        static const uint8_t stale = 0;
        Chunk chunk{false, &stale, wanted};
        chunk.ok = generator->getData(&chunk.pointer, &chunk.count);
        return chunk;
    }
    // Seeks, then takes one chunk.
    Chunk at(uint64_t address, uint32_t wanted = kAll) {
        generator->seek(address);
        return next(wanted);
    }
    FakeMemory& memory() { return bus.memory; }
    // The requests that carried data (direct-access probes carry none).
    std::vector<std::string> copies() const {
        // A probe is logged with zero beats of zero bytes, as in "read 3000 0x0", and dropped
        // here. A copy such as "read 1000 1x4096" stays.
        std::vector<std::string> result;
        for (const std::string& line : bus.memory.log)
            if (line.find(" 0x0") == std::string::npos) result.push_back(line);
        return result;
    }

    StreamingMaster bus;
    // Declared after the bus so that it is destroyed first, while the master that lists it still
    // exists.
    std::unique_ptr<StreamingTransactionGenerator> generator;
};

// A refusal must clear both outputs as well as return false, so that a caller who ignores the
// result finds no usable pointer or length.
void expectNothing(const Chunk& chunk) {
    EXPECT_FALSE(chunk.ok);
    EXPECT_EQ(chunk.pointer, nullptr);
    EXPECT_EQ(chunk.count, 0u);
}

// Destroying the generator is enough to take it off the master's list; no separate call is made.
TEST(StreamingGenerator, FactoryListsItsGeneratorsUntilTheyGo) {
    Stream stream;
    EXPECT_EQ(stream.bus.master.generatorCount(), 1u);
    stream.generator.reset();
    EXPECT_EQ(stream.bus.master.generatorCount(), 0u);
}

// --- window and position ---

struct NothingCase {
    const char* name;
    // Brings a new generator into a state in which the next getData must give nothing.
    std::function<void(StreamingTransactionGenerator&)> prepare;
};

TEST(StreamingGenerator, NothingIsAvailableWithoutAWindowOrOutsideIt) {
    const NothingCase cases[] = {
        {"NoWindow", [](auto& g) { g.seek(0x1000); }},
        {"AboveTheWindow",
         [](auto& g) {
             // The end of a window is exclusive: 0x1000 + 0x1000 = 0x2000 is the first address
             // outside it.
             g.setWindow(0x1000, 0x1000);
             g.seek(0x2000);
         }},
        {"BelowTheWindow",
         [](auto& g) {
             g.setWindow(0x1000, 0x1000);
             g.seek(0xFFF);
         }},
        {"SizeZero",
         [](auto& g) {
             g.setWindow(0x1000, 0);
             g.seek(0x1000);
         }},
        {"WrappingWindow",
         [](auto& g) {
             // The base plus the size passes the top of the 64-bit range and wraps to 0x1000. Such
             // a window serves nothing, not even the topmost address, which lies above its base.
             g.setWindow(~uint64_t{0xFFF}, 0x2000);
             g.seek(~uint64_t{0});
         }},
        {"SeekOutsideAfterData",
         [](auto& g) {
             g.setWindow(0x1000, 0x1000);
             g.seek(0x1000);
             const uint8_t* pointer;
             // Taking some data first leaves the generator with a region in hand, which must not
             // be served once the position lies outside the window.
             uint32_t count = 16;
             ASSERT_TRUE(g.getData(&pointer, &count));
             g.seek(0x3000);
         }},
    };
    for (const NothingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stream stream;
        // With direct access granted, an empty answer can only come from the window or the
        // position.
        stream.memory().grant = true;
        c.prepare(*stream.generator);
        expectNothing(stream.next());
    }
}

// Follows the position across a window of two pages. Each getData moves it past the bytes given,
// and each page costs one request the first time it is reached.
TEST(StreamingGenerator, DirectGrantServesAWholePageInOneCall) {
    Stream stream;
    stream.memory().grant = true;
    stream.generator->setWindow(0x1000, 0x2000);
    stream.generator->seek(0x1000);

    const Chunk first = stream.next();
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.pointer, stream.memory().bytes(0x1000));
    EXPECT_EQ(first.count, 0x1000u);
    const Chunk second = stream.next();
    EXPECT_EQ(second.pointer, stream.memory().bytes(0x2000));
    EXPECT_EQ(second.count, 0x1000u);
    // The position now stands at 0x3000, the end of the window.
    expectNothing(stream.next());
    EXPECT_EQ(stream.memory().endPointCalls, 2);
    EXPECT_TRUE(stream.copies().empty());

    // Both pages stay held: reading them again sends nothing.
    EXPECT_EQ(stream.at(0x1800, 0x100).pointer, stream.memory().bytes(0x1800));
    const Chunk rest = stream.next();
    EXPECT_EQ(rest.pointer, stream.memory().bytes(0x1900));
    // The chunk before ended at 0x1900, so 0x2000 - 0x1900 = 0x700 bytes are left in the page.
    EXPECT_EQ(rest.count, 0x700u);
    EXPECT_EQ(stream.at(0x2000).pointer, stream.memory().bytes(0x2000));
    EXPECT_EQ(stream.memory().endPointCalls, 2);
}

// Only 0x10 bytes of the page are taken before the seek, and the seek to 0x20 costs a second
// request although the address lies in the same page. Pages that were read to their end are kept,
// as the test above shows.
TEST(StreamingGenerator, SeekAfterAPartialChunkFetchesTheRegionAgain) {
    Stream stream;
    stream.memory().grant = true;
    stream.generator->setWindow(0, 0x1000);
    EXPECT_EQ(stream.at(0, 0x10).count, 0x10u);
    EXPECT_EQ(stream.at(0x20).pointer, stream.memory().bytes(0x20));
    EXPECT_EQ(stream.memory().endPointCalls, 2);
}

// Visits the pages out of order. The page at 0x2000 is fetched first, then the one holding 0x800,
// then the one between them, which makes three requests; reading on into 0x2000 must add no
// fourth.
TEST(StreamingGenerator, SeekingBelowTheFirstRegionMakesAHeadRegion) {
    Stream stream;
    stream.memory().grant = true;
    stream.generator->setWindow(0, 0x4000);
    EXPECT_EQ(stream.at(0x2000).pointer, stream.memory().bytes(0x2000));

    const Chunk head = stream.at(0x800);
    EXPECT_EQ(head.pointer, stream.memory().bytes(0x800));
    // From 0x800 to the end of the page at 0x1000, so a region reached in its middle still serves
    // up to the page boundary.
    EXPECT_EQ(head.count, 0x800u);
    // The gap between the head and the first region, then the first region.
    EXPECT_EQ(stream.next().pointer, stream.memory().bytes(0x1000));
    EXPECT_EQ(stream.memory().endPointCalls, 3);
    const Chunk kept = stream.next();
    EXPECT_EQ(kept.pointer, stream.memory().bytes(0x2000));
    EXPECT_EQ(kept.count, 0x1000u);
    EXPECT_EQ(stream.memory().endPointCalls, 3);
}

struct ChangeCase {
    const char* name;
    std::function<void(StreamingTransactionGenerator&)> change;
    // How many requests it takes to read the same address again after the change: 0 if the region
    // was kept, 1 if it was dropped.
    int newRequests;
};

// Holds one page, applies a change and reads the page again. Every window used here still contains
// 0x1000, so a new request shows that the region was dropped and not that the address went out of
// range. Setting read-only to false drops it too, although a new generator already starts that
// way.
TEST(StreamingGenerator, OnlyTheSameWindowKeepsTheRegions) {
    const ChangeCase cases[] = {
        {"SameWindow", [](auto& g) { g.setWindow(0x1000, 0x1000); }, 0},
        {"OtherSize", [](auto& g) { g.setWindow(0x1000, 0x2000); }, 1},
        {"OtherBase", [](auto& g) { g.setWindow(0x0, 0x2000); }, 1},
        {"Attributes", [](auto& g) { g.setAttributes(TransactionAttributes{}); }, 1},
        {"ReadOnly", [](auto& g) { g.setReadOnly(false); }, 1},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stream stream;
        stream.memory().grant = true;
        stream.generator->setWindow(0x1000, 0x1000);
        ASSERT_TRUE(stream.at(0x1000).ok);
        const int before = stream.memory().endPointCalls;
        c.change(*stream.generator);
        EXPECT_EQ(stream.at(0x1000).pointer, stream.memory().bytes(0x1000));
        EXPECT_EQ(stream.memory().endPointCalls - before, c.newRequests);
    }
}

// --- copies ---

struct CopyCase {
    const char* name;
    FakeMemory::Route route;
    // Decides whether the memory offers direct access at all. Both cases must end in copies, one
    // because nothing is granted and the other because the granted range is not a single page.
    bool grant;  // whole-space routes grant all of memory: not one page
};

TEST(StreamingGenerator, WithoutAOnePageGrantCopiesStopAtThePageAndTheWindowEnd) {
    const CopyCase cases[] = {
        {"Refused", FakeMemory::Route::Page, false},
        {"GrantWiderThanAPage", FakeMemory::Route::WholeSpace, true},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stream stream;
        stream.memory().route = c.route;
        stream.memory().grant = c.grant;
        // The window runs from 0xFF0 to 0x2010, so it touches three pages: the last 0x10 bytes of
        // one, a whole one, and the first 0x10 bytes of the next.
        stream.generator->setWindow(0xFF0, 0x1020);
        stream.generator->seek(0xFF0);

        std::vector<uint32_t> counts;
        // Ends at the first refused chunk, which comes when the position reaches the end of the
        // window.
        for (Chunk chunk = stream.next(); chunk.ok; chunk = stream.next()) {
            counts.push_back(chunk.count);
            // The count has already been stored, so a size of 1 means the first chunk. The three
            // chunks start at 0xFF0, 0x1000 and 0x2000.
            const uint64_t address = 0xFF0 + (counts.size() == 1 ? 0 : counts.size() == 2 ? 0x10 : 0x1010);
            EXPECT_EQ(std::memcmp(chunk.pointer, stream.memory().bytes(address), chunk.count), 0);
        }
        EXPECT_EQ(counts, (std::vector<uint32_t>{0x10, 0x1000, 0x10}));
        EXPECT_EQ(stream.copies(),
                  (std::vector<std::string>{"read ff0 1x16", "read 1000 1x4096", "read 2000 1x16"}));
        EXPECT_EQ(stream.memory().overruns, 0);
    }
}

// A small request is copied at its own size and not rounded up to a page. After 8 bytes from 0x100
// the next copy starts at 0x108.
TEST(StreamingGenerator, CopiesReadOnlyWhatIsWantedAndReuseTheirArray) {
    Stream stream;
    stream.generator->setWindow(0, 0x2000);
    const Chunk first = stream.at(0x100, 8);
    EXPECT_EQ(first.count, 8u);
    const Chunk second = stream.next(0x10);
    // Both copies land in the same array, so the second overwrites the first. A caller has to be
    // done with a copied chunk before it asks for the next.
    EXPECT_EQ(second.pointer, first.pointer);
    EXPECT_EQ(second.pointer[0], *stream.memory().bytes(0x108));
    EXPECT_EQ(stream.copies(), (std::vector<std::string>{"read 100 1x8", "read 108 1x16"}));
}

TEST(StreamingGenerator, FailedReadsReportNothing) {
    Stream stream;
    stream.memory().answer = Tx_Result::ABORT;
    stream.generator->setWindow(0, 0x1000);
    expectNothing(stream.at(0));
}

// Each of the two chunks is a copy of one page, and each copy adds 5 to the starting 100, giving
// 110. The seek after setLatency does not reset the sum.
TEST(StreamingGenerator, LatencyAddsUpOverTheCopies) {
    Stream stream;
    stream.memory().onServe = [](RequestRecord& request) { request.latency += 5; };
    stream.generator->setWindow(0, 0x2000);
    stream.generator->setLatency(100);
    stream.generator->seek(0);
    ASSERT_TRUE(stream.next().ok);
    ASSERT_TRUE(stream.next().ok);
    EXPECT_EQ(stream.generator->getLatency(), 110u);
}

TEST(StreamingGenerator, ProbesCarryTheAttributesAndTheWriteTooOption) {
    Stream stream;
    std::vector<std::pair<uint32_t, int>> probes;  // master id, write too
    stream.memory().onEnter = [&](RequestRecord& request, const TransactionAttributes& key) {
        // Copies pass through this hook as well; only requests that ask for direct access are
        // recorded.
        if (request.directWanted) probes.emplace_back(key.masterId, request.writeToo);
    };
    stream.generator->setWindow(0, 0x1000);
    stream.at(0);
    TransactionAttributes attributes;
    attributes.masterId = 7;
    stream.generator->setAttributes(attributes);
    // Changing the options drops what was held, so the second read probes again, now with master 7
    // and without asking for write access.
    stream.generator->setReadOnly(true);
    stream.at(0);
    EXPECT_EQ(probes,
              (std::vector<std::pair<uint32_t, int>>{{TransactionAttributes::NO_MASTER_ID, 1}, {7, 0}}));
}

// --- revocation ---

struct RevokeCase {
    const char* name;
    // Takes back the addresses 0 to 0xFFF, both ends included, which is the first page and nothing
    // of the second.
    std::function<void(FakeMemory&)> revoke;
};

// Two pages cost two requests. After the first is revoked, reading both again must cost exactly
// one more, because the second page is still held.
TEST(StreamingGenerator, RevokedPagesAreFetchedAgain) {
    const RevokeCase cases[] = {
        {"ChannelInvalidated", [](FakeMemory& m) { m.invalidateChannels(0, 0xFFF); }},
        {"RangeRevoked", [](FakeMemory& m) { m.revokeRange(0, 0xFFF); }},
    };
    for (const RevokeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stream stream;
        stream.memory().grant = true;
        stream.generator->setWindow(0, 0x2000);
        ASSERT_TRUE(stream.at(0).ok);
        ASSERT_TRUE(stream.next().ok);
        c.revoke(stream.memory());
        EXPECT_EQ(stream.at(0).pointer, stream.memory().bytes(0));
        EXPECT_EQ(stream.at(0x1000).pointer, stream.memory().bytes(0x1000));
        EXPECT_EQ(stream.memory().endPointCalls, 3);
    }
}

// --- fast RAM ---

// A stream whose bus master uses a fast RAM of the test's own.
struct FastRamStream : Stream {
    explicit FastRamStream(const std::string& configuration, uint64_t memorySize = 0x10000)
        : Stream(memorySize), fastRam(fastram_test::makeFastRam(configuration)) {
        // Must happen before the first getData, so that the generator finds this fast RAM from its
        // first page on.
        bus.master.channelBusMaster.attachFastRamForTests(fastRam.get(), true);
    }
    // The regions leave the fast RAM's page lists before it goes.
    ~FastRamStream() { generator.reset(); }
    FastRAM::StorageSlab* slab() { return fastRam->getSlab(0, nullptr); }

    // A member of the derived class is destroyed before the base class and its generator. Without
    // the reset in the destructor, the regions would outlive the fast RAM whose page lists they
    // are on.
    std::unique_ptr<FastRAM::BusMaster> fastRam;
};

TEST(StreamingGeneratorFastRam, PagesComeFromTheFastRamWithoutTransactions) {
    FastRamStream stream("A\n+ 0 4000000\n");
    stream.generator->setWindow(0x1000, 0x2000);
    const Chunk chunk = stream.at(0x1800);
    // The chunk points straight into the slab's memory at the address itself, and ends with the
    // page: 0x2000 - 0x1800 = 0x800 bytes.
    EXPECT_EQ(chunk.pointer, stream.slab()->memory() + 0x1800);
    EXPECT_EQ(chunk.count, 0x800u);
    EXPECT_EQ(stream.memory().endPointCalls, 0);
}

// A write through the fast RAM revokes a watched page before changing it.
TEST(StreamingGeneratorFastRam, OnlyWriteTooRegionsWatchTheirPage) {
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        FastRamStream stream("A\n+ 0 4000000\n");
        FastRAM::StorageSlab& slab = *stream.slab();
        const size_t page = FastRAM::StorageSlab::pageIndexOf(0x1000);
        stream.generator->setReadOnly(readOnly);
        stream.generator->setWindow(0x1000, 0x1000);
        ASSERT_TRUE(stream.at(0x1000).ok);
        EXPECT_EQ(slab.pageWatched(page), !readOnly);

        // Revoking removes the watch and makes the region drop its pointer, so the next read has
        // to fetch the page again.
        slab.revokePage(0x1000);
        EXPECT_FALSE(slab.pageWatched(page));
        // A dropped host pointer is fetched again, which watches the page again.
        EXPECT_EQ(stream.at(0x1000).pointer, slab.memory() + 0x1000);
        EXPECT_EQ(slab.pageWatched(page), !readOnly);
    }
}

TEST(StreamingGeneratorFastRam, PlatformMemoryComesThroughTheRegionsChannel) {
    // The fake memory is made as large as a slab, because here the slab's storage is the fake
    // memory itself, starting at its byte 0.
    FastRamStream stream("+ 0 4000000\n", FastRAM::kSlabSize);
    stream.memory().grant = true;
    stream.generator->setWindow(0x3000, 0x1000);
    const Chunk chunk = stream.at(0x3000);
    EXPECT_EQ(chunk.pointer, stream.memory().bytes(0x3000));
    EXPECT_EQ(stream.slab()->memory(), stream.memory().bytes(0));
    // A single probe for the page, carrying no data, is all that reaches the bus; the data is then
    // read through the pointer it granted.
    EXPECT_EQ(stream.memory().log, std::vector<std::string>{"read 3000 0x0"});
}

// The memory grants nothing here, so the fast RAM gets no slab and says so on stderr. The
// generator must still deliver the bytes by copying them over the bus.
TEST(StreamingGeneratorFastRam, WithoutASlabTheBusServes) {
    FastRamStream stream("+ 0 4000000\n");
    stream.generator->setWindow(0, 0x1000);
    ::testing::internal::CaptureStderr();
    // The read has to happen while stderr is captured, since it is the read that prints the
    // message.
    const Chunk chunk = stream.at(0x10, 4);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("failed to gain DMI"), std::string::npos);
    ASSERT_TRUE(chunk.ok);
    EXPECT_EQ(std::memcmp(chunk.pointer, stream.memory().bytes(0x10), 4), 0);
    EXPECT_EQ(stream.copies(), std::vector<std::string>{"read 10 1x4"});
}

}  // namespace
}  // namespace qfx::testing
