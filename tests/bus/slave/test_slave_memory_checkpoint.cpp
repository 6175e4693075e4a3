/*
 * Checks that a slave's memory survives a checkpoint and that damaged streams are refused. Saving
 * walks the slave's regions through an iteration handle, lists them as base and size in the JSON
 * "root" stream, and puts their bytes in the "data" stream in the same order. Restoring takes the
 * regions from "root", not from the target slave, and writes through the target's storage runs.
 * Several tests save the fixture's flat slave, edit a stream and restore into an empty slave; the
 * last two use slaves from makeSlave. Bad regions throw, while an unusable region list makes
 * restore return false.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bus/slave/slave_memory_checkpoint.h"
#include "framework/json/json_stream_reader.h"
#include "framework/json/json_value.h"
#include "tests/bus/slave/slave_fixture.h"
#include "tests/framework/checkpoint/checkpoint_test_support.h"

namespace {

using checkpoint_test::MemoryStreams;
using qfx::BusSlaveControl;
using qfx::QFXBusSlaveRegionInfo;

// A slave's control behaviours over a flat 64 KiB memory whose storage comes
// in runs of `runBytes`.
struct FlatSlave {
    BusSlaveControl port;
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000);
    std::vector<QFXBusSlaveRegionInfo> regions;
    // Changing this between save and restore shows that the checkpoint does not depend on how
    // storage is divided.
    uint64_t runBytes = 0x1000;
    // Index of the next region to report. There is one cursor per slave, so only one iteration can
    // run at a time.
    size_t reported = 0;
    // Lets a test see whether the handle was closed again, also after a failed save.
    bool iterationOpen = false;

    // The bindings are given this object's address, so the slave must stay in place while its port
    // is in use.
    FlatSlave() {
        auto& c = port.connector;
        loom::bindBehaviour<&FlatSlave::getRegionIterHandle>(c.getRegionIterHandle, this);
        loom::bindBehaviour<&FlatSlave::getNextRegionInfo>(c.getNextRegionInfo, this);
        loom::bindBehaviour<&FlatSlave::closeRegionIterHandle>(c.closeRegionIterHandle, this);
        loom::bindBehaviour<&FlatSlave::getReadStorage>(c.getReadStorage, this);
        loom::bindBehaviour<&FlatSlave::getWriteStorage>(c.getWriteStorage, this);
    }

    unsigned int getRegionIterHandle() {
        reported = 0;
        iterationOpen = true;
        return 1;
    }
    // At the end of the list, info is left untouched and false ends the iteration.
    bool getNextRegionInfo(unsigned int, QFXBusSlaveRegionInfo* info) {
        if (reported == regions.size()) return false;
        *info = regions[reported++];
        return true;
    }
    void closeRegionIterHandle(unsigned int) { iterationOpen = false; }
    // Reads share the write path, so both see the same run boundaries.
    const unsigned char* getReadStorage(unsigned long address, unsigned long* limit) {
        return getWriteStorage(address, limit);
    }
    // Sets limit to the first address past the run that holds address: with 4 KiB runs, 0x4800
    // gives (4 + 1) * 0x1000 = 0x5000. The address must lie below 0x10000 and limit must not be
    // null.
    unsigned char* getWriteStorage(unsigned long address, unsigned long* limit) {
        *limit = (address / runBytes + 1) * runBytes;
        return memory.data() + address;
    }
    std::vector<uint8_t> bytes(uint64_t first, uint64_t count) const {
        return {memory.begin() + first, memory.begin() + first + count};
    }
};

struct MemoryCheckpoint : ::testing::Test {
    FlatSlave saved;
    BusSlaveControl savingPort;
    // Built from savingPort, so it has to be declared after it.
    QFXBusSlaveMemoryCP saving{nullptr, savingPort};
    MemoryStreams streams;

    MemoryCheckpoint() {
        savingPort.connectTo(&saved.port);
        // A 4 KiB and an 8 KiB region; the second comes in two runs.
        saved.regions = {{0x1000, 0x2000}, {0x4000, 0x6000}};
        // i * 7 alone repeats every 256 bytes; adding i / 256 makes pages differ, so bytes
        // restored to the wrong page show up. The byte at 0x1000 is 0x10 and the one at 0x4000 is
        // 0x40.
        for (size_t i = 0; i < saved.memory.size(); ++i)
            saved.memory[i] = static_cast<uint8_t>(i * 7 + i / 256);
    }

    // The message of the runtime error that `run` throws, or "" when none.
    static std::string failureOf(const std::function<void()>& run) {
        // Only runtime errors are turned into text; an exception of another type escapes and fails
        // the test.
        try {
            run();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    }
};

TEST_F(MemoryCheckpoint, SavesRegionsAndTheirBytesAndRestoresThem) {
    ASSERT_TRUE(saving.save(&streams));
    EXPECT_FALSE(saved.iterationOpen);

    std::stringstream text(streams.streams.at("root"));
    loom::JSONValue root;
    loom::JSONStreamReader reader(text);
    ASSERT_TRUE(reader.parse(root, false));
    const loom::JSONValue& regions = root.get("regions");
    ASSERT_EQ(regions.arraySize(), 2u);
    // The slave reports a start and an exclusive end, while the stream holds a base and a size:
    // {0x4000, 0x6000} is listed as 0x4000 with 0x2000 bytes.
    EXPECT_EQ(regions.at(0).get("base").getU64(), 0x1000u);
    EXPECT_EQ(regions.at(0).get("size").getU32(), 0x1000u);
    EXPECT_EQ(regions.at(1).get("base").getU64(), 0x4000u);
    EXPECT_EQ(regions.at(1).get("size").getU32(), 0x2000u);

    // The data stream is the regions' bytes back to back in list order, with no padding: 0x1000 +
    // 0x2000 = 12288 bytes.
    std::vector<uint8_t> expected = saved.bytes(0x1000, 0x1000);
    const std::vector<uint8_t> second = saved.bytes(0x4000, 0x2000);
    expected.insert(expected.end(), second.begin(), second.end());
    const std::string& data = streams.streams.at("data");
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected);

    FlatSlave fresh;
    // Runs half as long as the saving slave's make the 4 KiB region take two runs and the 8 KiB
    // region four, so restore has to ask for storage again at each limit.
    fresh.runBytes = 0x800;
    BusSlaveControl restoringPort;
    restoringPort.connectTo(&fresh.port);
    QFXBusSlaveMemoryCP restoring(nullptr, restoringPort);
    ASSERT_TRUE(restoring.restore(&streams));
    EXPECT_EQ(fresh.bytes(0x1000, 0x1000), saved.bytes(0x1000, 0x1000));
    EXPECT_EQ(fresh.bytes(0x4000, 0x2000), saved.bytes(0x4000, 0x2000));
    // The gap between the two regions must stay as it was.
    EXPECT_EQ(fresh.bytes(0x2000, 0x2000), std::vector<uint8_t>(0x2000, 0));
}

TEST_F(MemoryCheckpoint, StreamFailuresThrowTheirTexts) {
    ASSERT_TRUE(saving.save(&streams));
    // Each case spoils its own copy of this, so neither the damage nor a repeated save reaches the
    // next case.
    const MemoryStreams good = streams;
    struct Case {
        const char* label;
        std::function<void(MemoryStreams&)> spoil;
        // Chooses which direction runs against the spoilt streams.
        bool save;
        const char* message;
    };
    // Messages are compared whole, down to the trailing newline of the read error. Cutting the
    // data to 0x2800 bytes leaves the first region complete and the second with 0x1800 of its
    // 0x2000 bytes; the added 'x' makes 12289 bytes for 12288 bytes of regions.
    const Case cases[] = {
        {"data refused on save", [](MemoryStreams& s) { s.refused.insert("data"); }, true,
         "Couldn't open data stream"},
        {"data missing on restore", [](MemoryStreams& s) { s.streams.erase("data"); }, false,
         "Couldn't open data stream"},
        {"write fails", [](MemoryStreams& s) { s.override = [](int32_t) { return -1; }; }, true,
         "Couldn't write to data stream"},
        {"data too short", [](MemoryStreams& s) { s.streams["data"].resize(0x2800); }, false,
         "Couldn't read from data stream\n"},
        {"data longer than its regions", [](MemoryStreams& s) { s.streams["data"] += 'x'; }, false,
         "the data stream is longer than the 12288 bytes of its regions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryStreams spoilt = good;
        c.spoil(spoilt);
        FlatSlave target;
        BusSlaveControl port;
        port.connectTo(&target.port);
        QFXBusSlaveMemoryCP checkpoint(nullptr, port);
        // Needed by the save cases only, since a restore reads its regions from the root stream.
        target.regions = saved.regions;
        EXPECT_EQ(failureOf([&] { c.save ? checkpoint.save(&spoilt) : checkpoint.restore(&spoilt); }),
                  c.message);
        // An error thrown out of save must still leave the iteration closed.
        EXPECT_FALSE(target.iterationOpen);
    }
}

// One byte at the start of each of `count` pages from `base`, as saved
// regions followed by a comma.
std::string sparseRegions(uint64_t base, int count) {
    // Bases are written in decimal because JSON has no hexadecimal numbers. The trailing comma
    // means the text must be inserted ahead of an existing region: a base of 0x8000 and a count of
    // 2 give bases 32768 and 36864.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "{\"base\" : " + std::to_string(base + 0x1000 * i) + ", \"size\" : 1}, ";
    return text;
}

// Regions a restore must refuse before it touches their pages: one outside
// the device, a damaged base whose region would wrap past 2^64 (it once
// left the data stream misaligned for the regions after it), and sparse
// regions that would make far more pages than their bytes fill (a few
// megabytes of list once made gigabytes of pages).
TEST_F(MemoryCheckpoint, RegionsOutsideTheDeviceOrWrappingOrTooSparseAreRefused) {
    ASSERT_TRUE(saving.save(&streams));
    const std::string root = streams.streams.at("root");
    const std::string firstBase = "\"base\" : 4096";
    const std::string list = "\"regions\" : [";
    // The edits below rely on the exact spacing of the saved text, so a change of format stops
    // here instead of failing inside replace.
    ASSERT_NE(root.find(firstBase), std::string::npos) << root;
    ASSERT_NE(root.find(list), std::string::npos) << root;
    struct Case {
        const char* label;
        // With 0 the device sets no bound, which lets the wrapping and sparse cases reach their
        // own checks.
        uint64_t deviceSize;
        std::string replaced;
        std::string replacement;
        const char* message;
    };
    // The first case replaces the text with itself: only the device size matters, as region 1
    // starts at 0x4000, exactly where a 16384-byte device ends. In the second, 0xffffffffffffff00
    // + 0x1000 wraps to 0xf00. The sparse bases start at 0x10000, past the flat slave's memory, so
    // the refusal has to come before storage is requested.
    const Case cases[] = {
        {"outside a 16 KiB device", 0x4000, firstBase, "\"base\" : 4096",
         "region 1 (base 0x4000, size 8192) lies outside the device's 16384 bytes"},
        {"wrapping past 2^64", 0, firstBase, "\"base\" : 18446744073709551360",
         "region 0 (base 0xffffffffffffff00, size 4096) wraps past the top of the address space"},
        // 4096 + 8192 + 70 bytes fill 4 pages; 3 + 70 pages are more than 16 * 4.
        {"70 one-byte regions in pages of their own", 0, list, list + sparseRegions(0x10000, 70),
         "the regions touch 73 pages of 4096 bytes for 12358 bytes of data, more than 16 times the pages "
         "the data fills"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryStreams spoilt = streams;
        spoilt.streams["root"] =
            std::string(root).replace(root.find(c.replaced), c.replaced.size(), c.replacement);
        FlatSlave target;
        BusSlaveControl port;
        port.connectTo(&target.port);
        QFXBusSlaveMemoryCP checkpoint(nullptr, port, c.deviceSize);
        EXPECT_EQ(failureOf([&] { checkpoint.restore(&spoilt); }), c.message);
        // Region 1 must stay unwritten even where another region, or the list as a whole, is the
        // reason for the refusal.
        EXPECT_EQ(target.bytes(0x4000, 0x2000), std::vector<uint8_t>(0x2000, 0));
    }
}

// A region list that is missing, no array, or given twice is refused, and
// nothing is restored.
TEST_F(MemoryCheckpoint, ARegionListMissingOrNoArrayOrGivenTwiceIsRefused) {
    ASSERT_TRUE(saving.save(&streams));
    const std::string root = streams.streams.at("root");
    const std::string list = "\"regions\" : [";
    ASSERT_NE(root.find(list), std::string::npos) << root;
    struct Case {
        const char* label;
        std::string replacement;
    };
    // Each replacement keeps the text valid JSON, so it is the shape of the list that is refused.
    // The first two move the saved array under "other"; the third puts an empty list ahead of the
    // real one.
    const Case cases[] = {
        {"missing", "\"other\" : ["},
        {"an object", "\"regions\" : {\"a\" : [1]}, \"other\" : ["},
        {"given twice", "\"regions\" : [], \"regions\" : ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryStreams spoilt = streams;
        spoilt.streams["root"] = std::string(root).replace(root.find(list), list.size(), c.replacement);
        FlatSlave target;
        BusSlaveControl port;
        port.connectTo(&target.port);
        QFXBusSlaveMemoryCP checkpoint(nullptr, port);
        // Here restore reports failure by its result, unlike the region checks above, which throw.
        EXPECT_FALSE(checkpoint.restore(&spoilt));
        // The range 0x1000 to 0x6000 covers both saved regions and the gap between them.
        EXPECT_EQ(target.bytes(0x1000, 0x5000), std::vector<uint8_t>(0x5000, 0));
    }
}

// Sparse regions within the bound are restored: 8 one-byte regions in pages
// of their own beside the saved 3 pages, 11 pages for 4 pages of data.
TEST_F(MemoryCheckpoint, SparseRegionsWithinTheBoundAreRestored) {
    ASSERT_TRUE(saving.save(&streams));
    std::string& root = streams.streams.at("root");
    const std::string list = "\"regions\" : [";
    // The new regions go to the front of the list, so their eight bytes must go to the front of
    // the data as well.
    root.replace(root.find(list), list.size(), list + sparseRegions(0x8000, 8));
    std::string& data = streams.streams.at("data");
    data.insert(0, std::string(8, '\x5a'));
    FlatSlave target;
    BusSlaveControl port;
    port.connectTo(&target.port);
    QFXBusSlaveMemoryCP checkpoint(nullptr, port);
    ASSERT_TRUE(checkpoint.restore(&streams));
    EXPECT_EQ(target.bytes(0x8000, 1), std::vector<uint8_t>{0x5a});
    // The last of the eight regions: 0x8000 + 7 * 0x1000 = 0xF000.
    EXPECT_EQ(target.bytes(0xF000, 1), std::vector<uint8_t>{0x5a});
    // Matches only if the one-byte regions consumed exactly eight bytes of the data stream.
    EXPECT_EQ(target.bytes(0x4000, 0x2000), saved.bytes(0x4000, 0x2000));
}

// The top page of an unbounded slave ends at 2^64, which wraps to 0: its
// bytes are saved and restored all the same.
TEST(SlaveMemoryCheckpoint, TheTopPageOfAnUnboundedSlaveRoundTrips) {
    constexpr uint64_t kTopPage = 0xFFFFFFFFFFFFF000;
    auto original = qfx::testing::makeSlave();
    original->setAccess(0, ~0ul, qfx::accessType(2), qfx::DO_DATA_ACCESS);
    uint8_t* storage = original->getWriteStorage(kTopPage, nullptr);
    // The step of 5 is odd, so the pattern repeats only every 256 bytes and a copy shifted by less
    // than that does not match.
    for (uint32_t i = 0; i < 4096; ++i) storage[i] = static_cast<uint8_t>(i * 5 + 1);
    BusSlaveControl savingPort;
    savingPort.connectTo(&original->controlPort());
    QFXBusSlaveMemoryCP saving(nullptr, savingPort);
    MemoryStreams streams;
    ASSERT_TRUE(saving.save(&streams));
    // The size still comes out right from the wrapped end: 0 - 0xFFFFFFFFFFFFF000 is 0x1000 in
    // 64-bit unsigned arithmetic.
    EXPECT_NE(streams.streams.at("root").find("\"size\" : 4096"), std::string::npos);
    EXPECT_EQ(streams.streams.at("data").size(), 4096u);

    // No setAccess call is made on this slave; the restore has to work without one.
    auto fresh = qfx::testing::makeSlave();
    BusSlaveControl restoringPort;
    restoringPort.connectTo(&fresh->controlPort());
    QFXBusSlaveMemoryCP restoring(nullptr, restoringPort);
    ASSERT_TRUE(restoring.restore(&streams));
    EXPECT_EQ(std::memcmp(fresh->getReadStorage(kTopPage, nullptr), storage, 4096), 0);
}

TEST(SlaveMemoryCheckpoint, RoundTripIntoAFreshSlave) {
    auto original = qfx::testing::makeSlave();
    original->setAccess(0, ~0ul, qfx::accessType(2), qfx::DO_DATA_ACCESS);
    for (uint64_t page : {0x0ul, 0x5000ul}) {
        uint8_t* storage = original->getWriteStorage(page, nullptr);
        // Page 0 starts 0, 3, 6 and page 0x5000 starts 5, 8, 11, so swapped pages would be
        // noticed.
        for (uint32_t i = 0; i < 4096; ++i) storage[i] = static_cast<uint8_t>(page / 0x1000 + i * 3);
    }
    BusSlaveControl savingPort;
    savingPort.connectTo(&original->controlPort());
    QFXBusSlaveMemoryCP saving(nullptr, savingPort);
    MemoryStreams streams;
    ASSERT_TRUE(saving.save(&streams));
    // Just the two written pages are saved, although access was set over the whole address range.
    EXPECT_EQ(streams.streams.at("data").size(), 2u * 4096);

    auto fresh = qfx::testing::makeSlave();
    BusSlaveControl restoringPort;
    restoringPort.connectTo(&fresh->controlPort());
    QFXBusSlaveMemoryCP restoring(nullptr, restoringPort);
    ASSERT_TRUE(restoring.restore(&streams));
    for (uint64_t page : {0x0ul, 0x5000ul}) {
        const uint8_t* before = original->getReadStorage(page, nullptr);
        const uint8_t* after = fresh->getReadStorage(page, nullptr);
        EXPECT_EQ(std::memcmp(before, after, 4096), 0) << std::hex << page;
    }
}

}  // namespace
