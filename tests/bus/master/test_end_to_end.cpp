// Masters of every kind reading and writing a real bus slave: the legacy,
// streaming and random-context generators of one bus master, a bus master
// port, and the slave's own transaction behaviours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bus/master/bus_master_factory.h"
#include "bus/master/qfxbusmaster.h"
#include "bus/slave/bus_slave.h"
#include "framework/component/component.h"
#include "tests/bus/fastram/fast_ram_fixture.h"

namespace qfx::testing {
namespace {

// A RAM slave with a whole bus master bound to it; the slave outlives the
// master's channels, which end at its pages.
class RamBoard : public ::testing::Test {
protected:
    RamBoard() {
        slave.setAccess(0, ~0ul, ACCESS_READ_WRITE, DO_DATA_ACCESS);
        master.busPort.connectTo(&slave.busPort());
    }

    const uint8_t* stored(uint64_t address) { return slave.getReadStorage(address, nullptr); }

    BusSlave slave{"board:ram", nullptr, uint64_t{1} << 20, 3};
    BusMasterImpl master{"board:cpu.master", nullptr};
    std::unique_ptr<TransactionGenerator> legacy{master.createTransactionGenerator()};
    std::unique_ptr<StreamingTransactionGenerator> streaming{master.createStreamingTransactionGenerator()};
    std::unique_ptr<RandomContextTransactionGenerator> random{
        master.createRandomContextTransactionGenerator()};
    TransactionAttributes attributes;
    RequestContext context;
};

TEST_F(RamBoard, LegacyWritesAndReads) {
    const uint32_t written = 0xCAFEF00D;
    uint32_t value = written;
    ASSERT_TRUE(legacy->write32(0x1234, &value, false));
    EXPECT_EQ(std::memcmp(stored(0x1234), &written, 4), 0);
    value = 0;
    ASSERT_TRUE(legacy->read32(0x1234, &value, false));
    EXPECT_EQ(value, written);

    uint64_t wide = 0;
    EXPECT_FALSE(legacy->read64(0xFFFFC, &wide, false));  // crosses a page: refused
    EXPECT_EQ(wide, 0u);
}

// A DMA that sweeps ever new bus pages, each an alias of one of the slave's
// pages (addresses are reduced modulo its size), makes a route per page:
// the master's cache and the pages' lists of channels stay bounded however
// long it sweeps, and every read still finds its bytes.
TEST_F(RamBoard, RepeatedSweepsOverAliasedPagesKeepTheRoutesBounded) {
    constexpr uint64_t kSlavePages = 256;  // the slave's 1 MiB
    constexpr uint64_t kPagesPerSweep = 3 * ChannelAddressMap<AccessRead>::kMaxChannels;
    for (uint64_t page = 0; page < kSlavePages; ++page) {
        const uint32_t marker = static_cast<uint32_t>(page);
        std::memcpy(slave.getWriteStorage(page << 12, nullptr), &marker, 4);
    }
    uint64_t routesHeld = 0;
    uint64_t channelsAtPages = 0;
    for (uint64_t sweep = 0; sweep < 4; ++sweep) {
        const uint64_t top = (~uint64_t{0} << 12) - sweep * (kPagesPerSweep << 12);
        for (uint64_t i = 0; i < kPagesPerSweep; ++i) {
            const uint64_t address = top - (i << 12);
            uint32_t value = ~0u;
            uint8_t* data = reinterpret_cast<uint8_t*>(&value);
            AccessDescriptor descriptor;
            descriptor.size = 2;
            descriptor.data = data;
            ASSERT_EQ(random->read(&attributes, &context, address, descriptor), Tx_Result::OK);
            ASSERT_EQ(value, (address >> 12) % kSlavePages) << std::hex << address;
        }
        for (const auto& map : master.channelBusMaster.readCache.addressMaps())
            routesHeld = std::max<uint64_t>(routesHeld, map.second->channels().size());
        channelsAtPages = 0;
        for (uint64_t page = 0; page < kSlavePages; ++page)
            channelsAtPages += slave.getPage(page << 12)->readEndpoint().channelCount();
        EXPECT_LE(channelsAtPages, ChannelAddressMap<AccessRead>::kMaxChannels) << "sweep " << sweep;
    }
    EXPECT_LE(routesHeld, ChannelAddressMap<AccessRead>::kMaxChannels);
}

TEST_F(RamBoard, RandomContextSplitsAcrossPagesAndReadsBack) {
    uint8_t written[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    AccessDescriptor descriptor;
    descriptor.size = 2;
    descriptor.beats = 2;
    descriptor.data = written;
    ASSERT_EQ(random->write(&attributes, &context, 0x4FFC, descriptor), Tx_Result::OK);
    EXPECT_EQ(std::memcmp(stored(0x4FFC), written, 4), 0);
    EXPECT_EQ(std::memcmp(stored(0x5000), written + 4, 4), 0);

    uint8_t read[8] = {};
    descriptor.data = read;
    ASSERT_EQ(random->read(&attributes, &context, 0x4FFC, descriptor), Tx_Result::OK);
    EXPECT_EQ(std::memcmp(read, written, 8), 0);
}

TEST_F(RamBoard, StreamingReadsThePageStraightFromTheSlave) {
    uint64_t value = 0x0123456789ABCDEF;
    ASSERT_TRUE(legacy->write64(0x3008, &value, false));
    streaming->setWindow(0x3000, 0x2000);
    streaming->seek(0x3000);
    const uint8_t* pointer = nullptr;
    uint32_t count = ~0u;
    ASSERT_TRUE(streaming->getData(&pointer, &count));
    EXPECT_EQ(pointer, stored(0x3000));  // the slave's direct grant, no copy
    EXPECT_EQ(count, 0x1000u);
    EXPECT_EQ(std::memcmp(pointer + 8, &value, 8), 0);
}

TEST_F(RamBoard, MasterPortAndTransactionBehavioursReachTheSameMemory) {
    loom::Component owner("board:dma", nullptr);
    qfxbusmaster_t port;
    port.initialise(0, "bus", &owner, nullptr);
    port.connectTo(&slave.busPort());

    uint8_t written[4] = {9, 8, 7, 6};
    AccessDescriptor descriptor;
    descriptor.size = 2;
    descriptor.data = written;
    ASSERT_EQ(port.write(&attributes, &context, 0x7000, descriptor), Tx_Result::OK);

    uint32_t value = 0;
    ASSERT_TRUE(legacy->read32(0x7000, &value, false));
    EXPECT_EQ(std::memcmp(&value, written, 4), 0);

    // A transaction on the slave port takes the request path too.
    uint8_t read[4] = {};
    RequestRecord record;
    record.data = read;
    record.beats = 1;
    record.setAccessWidth(4);
    EXPECT_EQ(slave.busPort().connector.read(ReadTransaction(0x7000, &record, nullptr)), Tx_Result::OK);
    EXPECT_EQ(std::memcmp(read, written, 4), 0);
}

// --- the fast RAM shared by a writer and a streaming reader ---

// Notes what its page held when the fast RAM revoked it.
class PageWatcher : public FastRAM::DMI::Master {
public:
    explicit PageWatcher(const uint8_t* watched) : Master(true), watched_(watched) {}
    void revokeDMI(uint64_t, uint64_t) override { seenAtRevoke.push_back(*watched_); }

    std::vector<uint8_t> seenAtRevoke;

private:
    const uint8_t* watched_;
};

// A random-context write through the fast RAM into a page that a streaming
// region serves from the fast RAM: the page's watchers, the region among
// them, are revoked before the bytes change, and the stream fetches the page
// again (watching it again) and sees the new bytes.
TEST(FastRamBoard, WriteRevokesTheStreamingRegionWhichFetchesAgain) {
    constexpr uint64_t kPage = 0x2000;
    constexpr uint64_t kWord = kPage + 0x10;
    auto fastRam = fastram_test::makeFastRam("A\n+ 0 4000000\n");
    BusSlave slave{"board:ram", nullptr, uint64_t{1} << 20, 3};
    slave.setAccess(0, ~0ul, ACCESS_READ_WRITE, DO_DATA_ACCESS);
    BusMasterImpl master{"board:cpu.master", nullptr};
    master.busPort.connectTo(&slave.busPort());
    master.channelBusMaster.attachFastRamForTests(fastRam.get(), true);
    std::unique_ptr<StreamingTransactionGenerator> streaming{master.createStreamingTransactionGenerator()};
    std::unique_ptr<RandomContextTransactionGenerator> writer{
        master.createRandomContextTransactionGenerator()};
    FastRAM::StorageSlab& slab = *fastRam->getSlab(0, nullptr);
    const size_t pageIndex = FastRAM::StorageSlab::pageIndexOf(kPage);
    uint8_t* memory = slab.memory();
    memory[kWord] = 0x11;

    streaming->setWindow(kPage, 0x1000);
    streaming->seek(kPage);
    const uint8_t* pointer = nullptr;
    uint32_t count = ~0u;
    ASSERT_TRUE(streaming->getData(&pointer, &count));
    ASSERT_EQ(pointer, memory + kPage);
    ASSERT_EQ(count, 0x1000u);
    ASSERT_TRUE(slab.pageWatched(pageIndex));
    PageWatcher watcher(memory + kWord);
    slab.watchPage(kPage, pageIndex, &watcher);

    uint8_t written[4] = {0xA1, 0xA2, 0xA3, 0xA4};
    TransactionAttributes attributes;
    RequestContext context;
    AccessDescriptor descriptor;
    descriptor.size = 2;
    descriptor.data = written;
    ASSERT_EQ(writer->write(&attributes, &context, kWord, descriptor), Tx_Result::OK);
    EXPECT_EQ(watcher.seenAtRevoke, std::vector<uint8_t>{0x11});
    EXPECT_FALSE(slab.pageWatched(pageIndex));
    EXPECT_EQ(slave.getReadStorage(kWord, nullptr)[0], 0);  // the fast RAM took the write

    streaming->seek(kWord);
    count = ~0u;
    ASSERT_TRUE(streaming->getData(&pointer, &count));
    EXPECT_TRUE(slab.pageWatched(pageIndex));  // fetched again
    EXPECT_EQ(pointer, memory + kWord);
    EXPECT_EQ(count, 0x1000u - 0x10);
    EXPECT_EQ(std::memcmp(pointer, written, 4), 0);
}

}  // namespace
}  // namespace qfx::testing
