// The bus slave's page map and control behaviours: routing modulo the size,
// the decision maps after setAccess, provided and withdrawn storage, the
// fill pattern, region iterators, revocation, reset, discovery, and the
// storage the slave allocates (lazily, or in 64 MiB blocks for the fast RAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bus/fastram/fast_ram_config.h"
#include "bus/topology/bus_map.h"
#include "tests/bus/slave/slave_fixture.h"
#include "tests/bus/topology/fake_bus_components.h"

namespace qfx::testing {
namespace {

using Entries = std::map<uint64_t, uint32_t>;

// A slave whose whole address space is memory.
std::unique_ptr<BusSlave> makeMemory(uint64_t size = 0x10000) {
    auto slave = makeSlave(size);
    slave->setAccess(0, kEverything, ACCESS_READ_WRITE, DO_DATA_ACCESS);
    return slave;
}

uint32_t read32(ReadMaster& master, uint64_t address) {
    uint32_t value = 0;
    RequestRecord record = singleBeat(reinterpret_cast<uint8_t*>(&value), 4);
    EXPECT_EQ(master.access(address, record), Tx_Result::OK) << std::hex << address;
    return value;
}

void write32(WriteMaster& master, uint64_t address, uint32_t value) {
    RequestRecord record = singleBeat(reinterpret_cast<uint8_t*>(&value), 4);
    EXPECT_EQ(master.access(address, record), Tx_Result::OK) << std::hex << address;
}

// Forwards a read that asks for direct access; the channel keeps the grant.
RequestRecord readWithGrant(ReadMaster& master, uint64_t address, uint32_t& value) {
    RequestRecord record = singleBeat(reinterpret_cast<uint8_t*>(&value), 4);
    record.directWanted = 1;
    EXPECT_EQ(master.access(address, record), Tx_Result::OK);
    EXPECT_TRUE(master.channel->directAccess);
    return record;
}

// Every region the iterator reports, in the order it reports them.
std::vector<std::pair<uint64_t, uint64_t>> drain(BusSlave& slave, unsigned int handle) {
    std::vector<std::pair<uint64_t, uint64_t>> regions;
    QFXBusSlaveRegionInfo info{};
    while (slave.getNextRegionInfo(handle, &info)) regions.emplace_back(info.start, info.end);
    return regions;
}

TEST(BusSlaveRouting, ARequestIsServedByThePageOfItsAddressModuloTheSize) {
    struct Case {
        uint64_t size, busAddress, slaveAddress;
    };
    const Case cases[] = {
        {0x1800, 0x1900, 0x0900},     // 0x1900 mod 0x1800 lies in page 0
        {0x3000, 0x7004, 0x1004},     // two sizes up, into page 1
        {0, 0x12345900, 0x12345900},  // unbounded: every address has its own page
        {uint64_t{1} << 32, 0x1FFFFFFF0, 0xFFFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.size << " " << c.busAddress);
        auto slave = makeMemory(c.size);
        unsigned char* storage = slave->getWriteStorage(c.slaveAddress, nullptr);
        const uint32_t value = 0x600DF00D;
        std::memcpy(storage, &value, sizeof value);

        ReadMaster master(*slave);
        EXPECT_EQ(read32(master, c.busAddress), value);
        // The channel now covers the bus page, moved onto the slave's page.
        const uint64_t busPage = c.busAddress & ~uint64_t{0xFFF};
        const uint64_t slavePage = c.slaveAddress & ~uint64_t{0xFFF};
        EXPECT_EQ(master.channel->upstream, (AddressRange{busPage, busPage + 0xFFF}));
        EXPECT_EQ(master.channel->downstream, (AddressRange{slavePage, slavePage + 0xFFF}));
    }
}

TEST(BusSlaveRouting, DiscoveryNamesTheNodeAfterTheOwnerAndMakesNoPage) {
    BusMapSingleton::resetForTests();
    auto slave = std::make_unique<BusSlave>("top.ram.slave", nullptr, 0x4000, 3);
    bus_topology_test::FakeMaster cpu("top.cpu.master");
    ASSERT_TRUE(cpu.port.connectTo(&slave->busPort()));

    BusMapSingleton::startBusDiscoveryOnce();
    EXPECT_EQ(slave->node().size, 0x4000u);
    EXPECT_STREQ(slave->node().getName(), "top.ram");
    // The iterator reports every page, and there is none.
    EXPECT_TRUE(drain(*slave, slave->getRegionIterHandle()).empty());
    BusMapSingleton::resetForTests();
}

TEST(BusSlaveDecisions, SetAccessLeavesTheMapsAsAssigned) {
    struct Call {
        unsigned long base, top;
        accessType type;
        accessMode mode;
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
        Entries reads, writes;
    };
    const Entries untouched = {{0, DO_DOWNSTREAM_BUS_ACCESS}};
    const Entries window = {
        {0, DO_DOWNSTREAM_BUS_ACCESS}, {0x1000, DO_DATA_ACCESS}, {0x3000, DO_DOWNSTREAM_BUS_ACCESS}};
    const Call windowCall{0x1000, 0x3000, ACCESS_READ_WRITE, DO_DATA_ACCESS};
    const Case cases[] = {
        {"a data window", {windowCall}, window, window},
        {"the same window twice", {windowCall, windowCall}, window, window},
        {"reads abort everywhere",
         {{0, kEverything, ACCESS_READ, ABORT_DATA_ACCESS}},
         {{0, ABORT_DATA_ACCESS}},
         untouched},
        {"top 0 reaches the end",
         {{0x2000, 0, ACCESS_WRITE, DO_DATA_ACCESS}},
         untouched,
         {{0, DO_DOWNSTREAM_BUS_ACCESS}, {0x2000, DO_DATA_ACCESS}}},
        {"an empty range", {{0x3000, 0x2000, ACCESS_READ_WRITE, DO_DATA_ACCESS}}, untouched, untouched},
    };
    for (const Case& c : cases) {
        auto slave = makeSlave();
        for (const Call& call : c.calls) slave->setAccess(call.base, call.top, call.type, call.mode);
        EXPECT_EQ(slave->readDecisions().entries(), c.reads) << c.name;
        EXPECT_EQ(slave->writeDecisions().entries(), c.writes) << c.name;
    }
}

TEST(BusSlaveStorage, ProvidedStorageIsReadAndTheRestReadsTheFill) {
    auto slave = makeMemory();
    slave->setFillPattern(5, 7);
    std::vector<uint8_t> owner(0x1000);
    for (std::size_t i = 0; i < owner.size(); ++i) owner[i] = static_cast<uint8_t>(i);
    slave->provideReadWriteStorage(0x2000, 0x3000, owner.data());

    ReadMaster inside(*slave), outside(*slave);
    uint32_t expected;
    std::memcpy(&expected, &owner[0x10], sizeof expected);
    EXPECT_EQ(read32(inside, 0x2010), expected);
    EXPECT_EQ(read32(outside, 0x3000), 5u);

    WriteMaster writer(*slave);
    write32(writer, 0x2020, 0xA5A5A5A5);
    EXPECT_EQ(owner[0x20], 0xA5);
}

TEST(BusSlaveStorage, AContinuingRangeKeepsItsPredecessorsLatencies) {
    std::vector<uint8_t> owner(0x3000);
    auto slave = makeSlave();
    slave->provideReadStorage(0, 0x1000, owner.data());
    slave->provideStorage(0x1000, 0x2000, owner.data() + 0x1000, 1, 9, 0);
    ASSERT_EQ(slave->storageMap().entries().size(), 2u);  // 0 and the end at 0x2000
    EXPECT_EQ(slave->storageMap().entries().at(0).readLatency, 0u);

    // Storage that does not continue starts an entry of its own.
    slave->provideStorage(0x2000, 0x3000, owner.data() + 0x2800, 1, 9, 0);
    EXPECT_EQ(slave->storageMap().entries().at(0x2000).readLatency, 9u);
}

// A region given write storage only reads the fill pattern, whether its page
// exists already or is made afterwards, and writes go to the owner's buffer.
TEST(BusSlaveStorage, AWriteOnlyRegionReadsTheFill) {
    for (const bool pageFirst : {false, true}) {
        SCOPED_TRACE(pageFirst ? "page made first" : "storage provided first");
        std::vector<uint8_t> owner(0x1000);
        auto slave = makeMemory();
        slave->setFillPattern(5, 7);
        ReadMaster reader(*slave);
        WriteMaster writer(*slave);
        if (pageFirst) {
            EXPECT_EQ(read32(reader, 0x4010), 5u);
        }
        slave->provideWriteStorage(0x4000, 0x5000, owner.data());
        EXPECT_EQ(read32(reader, 0x4010), 5u);
        EXPECT_EQ(read32(reader, 0x4014), 7u);
        write32(writer, 0x4010, 0x12345678);
        EXPECT_EQ(owner[0x10], 0x78);
        unsigned long limit = 0;
        const unsigned char* read = slave->getReadStorage(0x4010, &limit);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(limit, 0x5000u);
        EXPECT_EQ(slave->getWriteStorage(0x4010, &limit), owner.data() + 0x10);
    }
}

// Withdrawing provided storage leaves nothing pointing into it: the grant on
// it is revoked, reads see the fill, and writes go to the slave's storage.
TEST(BusSlaveStorage, NullStorageOverAPageWithdrawsTheOwnersMemory) {
    auto slave = makeMemory();
    slave->setFillPattern(5, 7);
    std::vector<uint8_t> owner(0x1000, 0xAB);
    slave->provideReadWriteStorage(0x2000, 0x3000, owner.data());

    FakeBusMasterObserver observer;
    ReadMaster reader(*slave);
    reader.channel->addBusMasterObserver(&observer);
    uint32_t value = 0;
    const RequestRecord grant = readWithGrant(reader, 0x2010, value);
    EXPECT_EQ(value, 0xABABABABu);
    EXPECT_EQ(grant.readStorage, owner.data());

    slave->provideReadWriteStorage(0x2000, 0x3000, nullptr);
    EXPECT_EQ(observer.events, std::vector<std::string>{"revoke 2000-2fff"});
    EXPECT_FALSE(reader.channel->directAccess);
    EXPECT_EQ(read32(reader, 0x2010), 5u);

    WriteMaster writer(*slave);
    write32(writer, 0x2010, 0x12345678);
    EXPECT_EQ(read32(reader, 0x2010), 0x12345678u);
    EXPECT_EQ(read32(reader, 0x2014), 7u);
    EXPECT_EQ(std::vector<uint8_t>(0x1000, 0xAB), owner);
    EXPECT_EQ(slave->storageMap().entries().size(), 1u);
}

TEST(BusSlaveFill, UnwrittenRegionsReadTheNewPatternWrittenOnesKeepTheirCopy) {
    auto slave = makeMemory();
    ReadMaster oldPage(*slave), writtenPage(*slave), newPage(*slave);
    WriteMaster writer(*slave);
    EXPECT_EQ(read32(oldPage, 0x0000), 0u);
    write32(writer, 0x1000, 0xFEEDFACE);

    slave->setFillPattern(5, 7);
    EXPECT_EQ(read32(oldPage, 0x0000), 5u);
    EXPECT_EQ(read32(oldPage, 0x0004), 7u);
    EXPECT_EQ(read32(newPage, 0x2FF8), 5u);
    EXPECT_EQ(read32(newPage, 0x2FFC), 7u);
    EXPECT_EQ(read32(writtenPage, 0x1000), 0xFEEDFACEu);
    EXPECT_EQ(read32(writtenPage, 0x1008), 0u);
}

TEST(BusSlaveIterator, RegionsComeOutLowestPageFirstAndLastRegionFirst) {
    auto slave = makeMemory();
    slave->setAccess(0x8800, 0x9000, ACCESS_READ_WRITE, ABORT_DATA_ACCESS);
    for (unsigned char* storage :
         {slave->getWriteStorage(0x5000, nullptr), slave->getWriteStorage(0x0000, nullptr),
          slave->getWriteStorage(0x8000, nullptr)})
        *storage = 1;

    const unsigned int handle = slave->getRegionIterHandle();
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {
        {0x0000, 0x1000}, {0x5000, 0x6000}, {0x8800, 0x9000}, {0x8000, 0x8800}};
    EXPECT_EQ(drain(*slave, handle), expected);
    EXPECT_FALSE(slave->getNextRegionInfo(handle, nullptr));

    const unsigned int closed = slave->getRegionIterHandle();
    EXPECT_NE(closed, handle);
    slave->closeRegionIterHandle(closed);
    EXPECT_FALSE(slave->getNextRegionInfo(closed, nullptr));
}

TEST(BusSlaveRevocation, RevokePrefetchWithAndWithoutAPage) {
    auto slave = makeMemory();
    FakeBusMasterObserver low, high, lowWrites;
    ReadMaster lowReader(*slave), highReader(*slave);
    WriteMaster lowWriter(*slave);
    lowReader.channel->addBusMasterObserver(&low);
    highReader.channel->addBusMasterObserver(&high);
    lowWriter.channel->addBusMasterObserver(&lowWrites);
    // The write grant first: it gives the page storage of its own, which
    // would revoke a read grant on the fill.
    uint32_t value = 0;
    RequestRecord write = singleBeat(reinterpret_cast<uint8_t*>(&value), 4);
    write.directWanted = 1;
    EXPECT_EQ(lowWriter.access(0x0020, write), Tx_Result::OK);
    readWithGrant(lowReader, 0x0010, value);
    const RequestRecord highGrant = readWithGrant(highReader, 0x1010, value);
    auto* highPage = reinterpret_cast<RevokeTransaction*>(highGrant.terminatingPage);
    ASSERT_NE(highPage, nullptr);

    // Not a page of this slave, or a range outside the page: nothing.
    int foreign = 0;
    slave->revokePrefetch(reinterpret_cast<RevokeTransaction*>(&foreign), {0, kEverything});
    slave->revokePrefetch(highPage, {0x5000, 0x5FFF});
    EXPECT_TRUE(low.events.empty() && high.events.empty() && lowWrites.events.empty());

    // The handle's page only (a page without table revokes as a whole).
    slave->revokePrefetch(highPage, {0x1100, 0x11FF});
    EXPECT_EQ(high.events, std::vector<std::string>{"revoke 1000-1fff"});
    EXPECT_TRUE(low.events.empty() && lowWrites.events.empty());

    // Every page, read and write grants.
    slave->revokePrefetch(nullptr, {});
    EXPECT_EQ(low.events, std::vector<std::string>{"revoke 0-fff"});
    EXPECT_EQ(lowWrites.events, std::vector<std::string>{"revoke 0-fff"});
    EXPECT_EQ(high.events.size(), 1u);
}

TEST(BusSlaveReset, ResetMakesEveryRouteStaleAndKeepsTheData) {
    auto slave = makeMemory();
    ReadMaster reader(*slave);
    WriteMaster writer(*slave);
    write32(writer, 0x3000, 0x11223344);
    EXPECT_EQ(read32(reader, 0x0000), 0u);
    const auto before = [](auto& master) { return master.channel->resetCounters[ReadChannel::SLAVE_RESETS]; };
    const auto readerBefore = before(reader);
    const auto writerBefore = before(writer);

    slave->resetControl();
    EXPECT_EQ(before(reader), readerBefore + 1);
    EXPECT_EQ(before(writer), writerBefore + 1);
    ReadMaster fresh(*slave);
    EXPECT_EQ(read32(fresh, 0x3000), 0x11223344u);
}

TEST(BusSlaveMemory, AFourGiBSlaveWithThreePagesWrittenHoldsUnderOneMiB) {
    auto slave = makeMemory(uint64_t{1} << 32);
    const uint64_t atStart = slave->storageBytes();
    EXPECT_LE(atStart, 2 * MemoryPage::kPageSize);  // the fill template
    for (uint64_t address : {uint64_t{0}, uint64_t{0x7FFF0000}, uint64_t{0xFFFFF000}}) {
        WriteMaster writer(*slave);
        write32(writer, address, 1);
    }
    EXPECT_GT(slave->storageBytes(), atStart);
    EXPECT_LT(slave->storageBytes(), uint64_t{1} << 20);
}

// With the fast RAM configured, the fast RAM may write any page of a block
// through the block's pointer before the slave has made that page: the page
// must then show what was written, untouched bytes the fill pattern, and the
// block must hold a full 64 MiB even for a small slave. The configuration is
// read once per process, hence a child process.
// Storage comes with the first page: a slave that only had its fill pattern
// set holds none, and its first page reads that pattern.
TEST(BusSlaveMemory, TheFillStorageIsMadeWithTheFirstPage) {
    auto slave = makeMemory();
    slave->setFillPattern(5, 7);
    EXPECT_EQ(slave->storageBytes(), 0u);
    ReadMaster reader(*slave);
    EXPECT_EQ(read32(reader, 0x4000), 5u);
    EXPECT_EQ(read32(reader, 0x4004), 7u);
    EXPECT_GT(slave->storageBytes(), 0u);
}

TEST(BusSlaveMemory, ABlockWrittenThroughItsPointerBeforeThePageExists) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("GLINTRUN_FASTRAM", "unread.cfg", 1);
            if (!FastRAM::getConfig().valid()) std::_Exit(1);
            auto slave = makeMemory(0x10000);
            slave->setFillPattern(5, 7);
            unsigned char* block = slave->getWriteStorage(0, nullptr);
            const uint32_t value = 0xC0FFEE;
            std::memcpy(block + 0x3000, &value, sizeof value);
            std::memcpy(block + FastRAM::kSlabSize - sizeof value, &value, sizeof value);

            ReadMaster reader(*slave);
            if (read32(reader, 0x3000) != value) std::_Exit(2);
            if (read32(reader, 0x3004) != 7 || read32(reader, 0x3008) != 5) std::_Exit(3);
            if (slave->getReadStorage(0x3000, nullptr) != block + 0x3000) std::_Exit(4);
            WriteMaster writer(*slave);
            write32(writer, 0x3010, 0xBEEF);
            uint32_t stored = 0;
            std::memcpy(&stored, block + 0x3010, sizeof stored);
            std::_Exit(stored == 0xBEEF && !::testing::Test::HasFailure() ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qfx::testing
