// The region cache on a fake record source: hits from the last answer and
// from the map, the decode, misses, invalidation, duplicate limits, and the
// answers that must not be trusted (a failed read, a record that does not
// hold the address).
#include <gtest/gtest.h>

#include <vector>

#include "peripherals/protection/attribution_region_cache.h"

namespace {

using loom::periph::AttributionRegionCache;
using loom::periph::RegionAnswer;
using Outcome = AttributionRegionCache::Outcome;

// Drives the region cache through a fixture that pairs it with a scripted source. A test fills
// `source.records`, calls `look`, and takes the outcome from the return value and the details from
// the shared `answer`. That answer is not reset between lookups, so values a test presets are
// still there when the next lookup starts. Comparing `source.asked` with `cache.size()` separates
// a region that was kept from one that has to be read again.
constexpr uint64_t kValid = qfx::IDAURegion::VALID;
constexpr uint64_t kNonSecure = qfx::IDAURegion::NON_SECURE;
constexpr uint64_t kNsc = qfx::IDAURegion::NON_SECURE_CALLABLE;
constexpr uint64_t kExempt = qfx::IDAURegion::EXEMPT;

// `limit` is the last byte of the region, not one past it: 0x1000 to 0x1FFF is 4 KiB.
qfx::IDAURegion record(uint64_t base, uint64_t limit, uint64_t attributes) {
    qfx::IDAURegion r;
    r.base = base;
    r.limit = limit;
    r.attributes = attributes;
    return r;
}

// Answers each block with the first scripted record that holds it, else
// with the `fallback` record; counts the blocks it was asked for.
struct FakeRecordSource : loom::periph::RegionRecordSource {
    bool connected() override { return isConnected; }
    bool readRecord(uint64_t block, const qfx::TransactionAttributes&, qfx::IDAURegion& out) override {
        // Logged before the failure check, so a failed read still counts as asked.
        asked.push_back(block);
        if (failing) return false;
        out = fallback;
        // The loop runs on after a match, so with overlapping records the last one would be handed
        // out.
        for (const qfx::IDAURegion& r : records)
            if (r.matches(block)) out = r;
        return true;
    }

    bool isConnected = true;
    bool failing = false;
    std::vector<qfx::IDAURegion> records;
    qfx::IDAURegion fallback = record(0, 0, 0);
    std::vector<uint64_t> asked;
};

struct RegionCache : ::testing::Test {
    Outcome look(uint64_t address) { return cache.lookup(address, {}, answer).outcome; }

    FakeRecordSource source;
    // Must stay below `source`: members are built in declaration order and the cache is built from
    // it.
    AttributionRegionCache cache{source};
    RegionAnswer answer;
};

TEST_F(RegionCache, AMissAsksForTheBlockThenTheRegionAnswersFromTheCache) {
    source.records = {record(0x1000, 0x1FFF, 3 | kValid)};
    EXPECT_EQ(look(0x1234), Outcome::MISS);
    EXPECT_EQ(source.asked, std::vector<uint64_t>{0x1220}) << "the 32-byte block";
    // The length runs from the address to the limit inclusive, 0xDCC bytes here.
    EXPECT_EQ(answer.length, 0x1FFFu - 0x1234 + 1);
    EXPECT_EQ(look(0x1FFF), Outcome::HIT);
    EXPECT_EQ(answer.length, 1u) << "at the limit";
    EXPECT_EQ(look(0x1000), Outcome::HIT);
    EXPECT_EQ(answer.length, 0x1000u) << "at the base";
    EXPECT_EQ(source.asked.size(), 1u);
}

TEST_F(RegionCache, AnOlderRegionAnswersFromTheMapAfterAnotherHit) {
    source.records = {record(0x1000, 0x1FFF, kValid), record(0x3000, 0x3FFF, kValid | kNonSecure)};
    look(0x1000);
    look(0x3000);
    // The last answer was the region at 0x3000, so this hit has to come from the map.
    EXPECT_EQ(look(0x1800), Outcome::HIT);
    EXPECT_TRUE(answer.secure);
    EXPECT_EQ(source.asked.size(), 2u);
}

TEST_F(RegionCache, TheFlagsDecodeOnlyForAValidRegion) {
    struct Case {
        uint64_t attributes;
        bool secure, nsc, exempt, valid;
    };
    const Case cases[] = {
        {kValid, true, false, false, true},           {kValid | kNonSecure, false, false, false, true},
        {kValid | kNsc, true, true, false, true},     {kValid | kExempt, true, false, true, true},
        {kExempt | kNsc, false, false, false, false}, {0, false, false, false, false},
    };
    uint64_t base = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        source.records = {record(base, base + 0xFFF, c.attributes)};
        ASSERT_EQ(look(base), Outcome::MISS);
        EXPECT_EQ(answer.secure, c.secure);
        EXPECT_EQ(answer.nsc, c.nsc);
        EXPECT_EQ(answer.exempt, c.exempt);
        EXPECT_EQ(answer.valid, c.valid);
        // A fresh page per case: at the same base the lookup would hit the region cached by the
        // case before.
        base += 0x1000;
    }
}

TEST_F(RegionCache, InvalidationDropsFromTheFirstLimitAtOrAboveTheStart) {
    source.records = {record(0x0, 0xFFF, kValid), record(0x1000, 0x1FFF, kValid),
                      record(0x2000, 0x2FFF, kValid)};
    look(0x0);
    look(0x1000);
    look(0x2000);
    cache.invalidateFrom(0x3000);
    EXPECT_EQ(cache.size(), 3u) << "above every limit: nothing dropped";
    // The first limit at or above 0x1800 is 0x1FFF, so that region and the one ending at 0x2FFF
    // go, and the one ending at 0xFFF stays.
    cache.invalidateFrom(0x1800);
    EXPECT_EQ(cache.size(), 1u);
    // 0x2000 was also the most recent lookup, so the last answer has to be forgotten along with
    // the map entry.
    EXPECT_EQ(look(0x2000), Outcome::MISS);
    cache.invalidateFrom(0);
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(RegionCache, ADuplicateLimitKeepsTheCachedEntryAndAnswersFromTheFreshRecord) {
    source.records = {record(0x1800, 0x1FFF, kValid | kNonSecure)};
    look(0x1800);
    // Same limit as the cached region but a lower base, so the cached entry covers just the upper
    // half of the new one.
    source.records = {record(0x1000, 0x1FFF, kValid)};
    EXPECT_EQ(look(0x1000), Outcome::MISS);
    EXPECT_TRUE(answer.secure) << "the fresh record's answer";
    EXPECT_EQ(answer.length, 0x1000u);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(look(0x1000), Outcome::MISS) << "the cached entry does not hold the address";
    EXPECT_EQ(look(0x1900), Outcome::HIT);
    EXPECT_FALSE(answer.secure) << "the entry that stayed";
}

TEST_F(RegionCache, WithoutASourceTheAnswerKeepsItsPresets) {
    source.isConnected = false;
    answer.length = 4096;
    answer.valid = true;
    EXPECT_EQ(look(0x1000), Outcome::UNCONNECTED);
    EXPECT_EQ(answer.length, 4096u);
    EXPECT_TRUE(answer.valid);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_TRUE(source.asked.empty());
}

TEST_F(RegionCache, AFailedReadIsUnattributedToThePageEndAndNotCached) {
    source.failing = true;
    // Set first, so the two false values below show that a failed read clears them, where an
    // unconnected source leaves them alone.
    answer.valid = answer.secure = true;
    EXPECT_EQ(look(0x1234), Outcome::READ_FAILED);
    EXPECT_FALSE(answer.valid);
    EXPECT_FALSE(answer.secure);
    EXPECT_EQ(answer.length, 0x2000u - 0x1234);
    EXPECT_EQ(cache.size(), 0u);
    source.failing = false;
    source.records = {record(0x1000, 0x1FFF, kValid)};
    EXPECT_EQ(look(0x1234), Outcome::MISS) << "asked again";
    EXPECT_TRUE(answer.secure);
}

TEST_F(RegionCache, ARecordThatDoesNotHoldTheAddressIsUnattributedToThePageEnd) {
    // Above 4 GiB an attribution unit may answer a gap that ends below.
    source.fallback = record(0xF0000000, 0xFFFFFFFF, kValid);
    EXPECT_EQ(look(0x100000000), Outcome::MISS);
    EXPECT_FALSE(answer.valid);
    EXPECT_FALSE(answer.secure);
    EXPECT_EQ(answer.length, 0x1000u);
    EXPECT_EQ(cache.size(), 1u) << "cached all the same";
    // The cached limit 0xFFFFFFFF lies below this address, so the entry cannot answer and the
    // source is asked again.
    EXPECT_EQ(look(0x100000800), Outcome::MISS);
    EXPECT_EQ(answer.length, 0x800u);
}

TEST_F(RegionCache, ARegionOfTheWholeSpaceHasANonZeroLength) {
    // Limit - address + 1 would wrap to 0 in 64 bits here, so the length stops at the largest
    // value instead.
    source.fallback = record(0, ~uint64_t{0}, 0);
    look(0);
    EXPECT_EQ(answer.length, ~uint64_t{0});
}

}  // namespace
