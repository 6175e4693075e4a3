// The fast RAM's slabs: where their memory comes from, aliases, tracing,
// destruction, monitor entries and the process-wide object.
#include <gtest/gtest.h>

#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "bus/fastram/fast_ram.h"
#include "runtime/process_singleton.h"
#include "tests/bus/fastram/fast_ram_fixture.h"
#include "tests/support/process_clock.h"

namespace {

using FastRAM::kSlabSize;
using fastram_test::FakeUser;
using fastram_test::makeFastRam;
using fastram_test::PlatformMemory;

constexpr uint64_t kSlab1 = kSlabSize;      // 0x4000000
constexpr uint64_t kSlab2 = 2 * kSlabSize;  // 0x8000000

TEST(FastRamSlab, PlatformMemoryRefusedIsAskedForAgainUntilGranted) {
    auto fastRam = makeFastRam("+ 4000000 4000000\n");
    std::vector<std::string> log;
    FakeUser user("u", log);
    PlatformMemory platform;

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(fastRam->getSlab(kSlab1 + 0x10, &user), nullptr);
    EXPECT_EQ(fastRam->getSlab(kSlab1 + 0x20, &user), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "FastRAM: ERROR in Storage - failed to gain DMI\n"
              "FastRAM: ERROR in Storage - failed to gain DMI\n");

    user.grant = platform.bytes();
    FastRAM::StorageSlab* slab = fastRam->getSlab(kSlab1 + 0x30, &user);
    ASSERT_NE(slab, nullptr);
    EXPECT_EQ(slab->memory(), platform.bytes());
    EXPECT_EQ(fastRam->getSlab(kSlab1 + kSlabSize - 1, &user), slab);
    EXPECT_EQ(log, (std::vector<std::string>{"u getPlatformDMI 4000000", "u getPlatformDMI 4000000",
                                             "u getPlatformDMI 4000000"}));
}

// Whichever member of an alias pair is touched first, one slab and one piece
// of memory serve both.
TEST(FastRamSlab, AliasPairSharesOneSlabWhicheverMemberComesFirst) {
    for (uint64_t first : {uint64_t{0}, kSlab2}) {
        SCOPED_TRACE(first);
        auto fastRam = makeFastRam("= 0 8000000 4000000\n");
        std::vector<std::string> log;
        FakeUser user("u", log);
        PlatformMemory platform;
        user.grant = platform.bytes();
        const uint64_t second = first == 0 ? kSlab2 : 0;

        FastRAM::StorageSlab* slab = fastRam->getSlab(first + 0x100, &user);
        ASSERT_NE(slab, nullptr);
        slab->memory()[0x100] = 0x5a;
        EXPECT_EQ(fastRam->getSlab(second + 0x100, &user), slab);
        EXPECT_EQ(platform.bytes()[0x100], 0x5a);
        ASSERT_EQ(log.size(), 1u);
        char expected[64];
        std::snprintf(expected, sizeof expected, "u getPlatformDMI %lx", first);
        EXPECT_EQ(log[0], expected);
    }
}

TEST(FastRamSlab, OwnMemoryIsZeroFilledAndTraced) {
    auto fastRam = makeFastRam("A\nT\n= 4000000 c000000 4000000\n");
    std::vector<std::string> log;
    FakeUser user("u", log);

    ::testing::internal::CaptureStdout();
    FastRAM::StorageSlab* slab = fastRam->getSlab(kSlab1 + 8, &user);
    const std::string trace = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(slab, nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(slab->memory()[8], 0);
    EXPECT_EQ(fastRam->getSlab(3 * kSlabSize, &user), slab);

    char allocated[64];
    std::snprintf(allocated, sizeof allocated, "FastRAM: Allocated memory => %p\n",
                  static_cast<void*>(slab->memory()));
    EXPECT_EQ(trace, std::string("FastRAM: Get DMI for 0004000000[0x4000000]\n") + allocated +
                         "FastRAM: Slab ready 0x0004000000...0007ffffff\n");
}

TEST(FastRamSlab, DestructionKeepsPlatformMemoryAndUnlinksUsers) {
    auto fastRam = makeFastRam("T\n+ 4000000 4000000\n");
    std::vector<std::string> log;
    FakeUser user("u", log);
    PlatformMemory platform;
    user.grant = platform.bytes();

    ::testing::internal::CaptureStdout();
    FastRAM::StorageSlab* slab = fastRam->getSlab(kSlab1, &user);
    ASSERT_NE(slab, nullptr);
    slab->memory()[0x2000] = 0x77;
    slab->watchPage(kSlab1 + 0x2000, 2, &user);
    fastRam.reset();
    const std::string trace = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(user.container(), nullptr);
    EXPECT_EQ(platform.bytes()[0x2000], 0x77);
    char granted[64];
    std::snprintf(granted, sizeof granted, "FastRAM: Got platform DMI => %p\n",
                  static_cast<void*>(platform.bytes()));
    EXPECT_EQ(trace, std::string("FastRAM: Get DMI for 0004000000[0x4000000]\n") + granted +
                         "FastRAM: Slab ready 0x0004000000...0007ffffff\n"
                         "FastRAM: DESTRUCT\n");
}

// Two users of one fast RAM meet inside getPlatformDMI: each grants its
// memory once both are there, or after a generous wait, should the fast RAM
// hold its lock around the call.
struct Meeting {
    std::mutex mutex;
    std::condition_variable arrived;
    int callers = 0;
};

class MeetingUser : public FastRAM::DMI::Master {
public:
    MeetingUser(Meeting& meeting, uint8_t* memory) : meeting_(meeting), memory_(memory) {}
    uint8_t* getPlatformDMI(uint64_t, uint64_t) override {
        std::unique_lock<std::mutex> lock(meeting_.mutex);
        ++meeting_.callers;
        meeting_.arrived.notify_all();
        // Up to 10 s of the process's time for the other caller.
        zrk_test::ProcessClock clock;
        while (meeting_.callers != 2 && clock.seconds() < 10)
            meeting_.arrived.wait_for(lock, std::chrono::milliseconds(10));
        return memory_;
    }

private:
    Meeting& meeting_;
    uint8_t* memory_;
};

// The storage lock is let go while the platform is asked, so two threads may
// both obtain memory for one slab; the second to store takes the first's slab.
TEST(FastRamSlab, ConcurrentFirstTouchesAgreeOnOneSlab) {
    auto fastRam = makeFastRam("+ 4000000 4000000\n");
    PlatformMemory winner, loser;
    Meeting meeting;
    MeetingUser first(meeting, winner.bytes()), second(meeting, loser.bytes());
    FastRAM::StorageSlab* slabs[2] = {};
    std::thread other([&] { slabs[1] = fastRam->getSlab(kSlab1 + 0x40, &second); });
    slabs[0] = fastRam->getSlab(kSlab1, &first);
    other.join();

    EXPECT_EQ(meeting.callers, 2) << "the platform was asked under the storage lock";
    ASSERT_NE(slabs[0], nullptr);
    EXPECT_EQ(slabs[0], slabs[1]);
    EXPECT_EQ(fastRam->getSlab(kSlab1, &first), slabs[0]);
}

FastRAM::GlobalMonitorEntry monitorAt(uint64_t address) {
    FastRAM::GlobalMonitorEntry entry{};
    entry.address = address;
    entry.size = 8;
    return entry;
}

TEST(FastRamMonitors, SixteenEntriesAndRemovalMovesTheLastIntoThePlace) {
    auto fastRam = makeFastRam("");
    for (uint64_t i = 0; i < FastRAM::kMonitorEntryCount; ++i)
        EXPECT_TRUE(fastRam->addMonitor(monitorAt(i * 0x40)));
    EXPECT_FALSE(fastRam->addMonitor(monitorAt(0x1000)));
    ASSERT_EQ(fastRam->monitorCount(), 16u);

    // Entries 1 and 15 go: 15 is the last, 14 moves into place 1.
    const auto removed = fastRam->removeMonitors([](const FastRAM::GlobalMonitorEntry& entry) {
        return entry.address == 0x40 || entry.address == 15 * 0x40;
    });
    EXPECT_EQ(removed, 2u);
    ASSERT_EQ(fastRam->monitorCount(), 14u);
    std::vector<uint64_t> left;
    fastRam->removeMonitors([&](const FastRAM::GlobalMonitorEntry& entry) {
        left.push_back(entry.address / 0x40);
        return false;
    });
    EXPECT_EQ(left, (std::vector<uint64_t>{0, 14, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_TRUE(fastRam->addMonitor(monitorAt(0x1000)));
}

// Every holder of the process object shares one fast RAM, built from the file
// that GLINTRUN_FASTRAM names; the last release destroys it, so the next
// holder starts afresh. Runs in a fresh process, which reads its
// configuration record for the first time.
TEST(FastRamProcessObject, HoldersShareOneFastRamUntilTheLastRelease) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = fastram_test::writeConfiguration("+ 0 4000000\n");
    EXPECT_EXIT(
        {
            setenv("GLINTRUN_FASTRAM", path.c_str(), 1);
            // As a bus master does, read the record before acquiring the fast RAM.
            if (!FastRAM::getConfig().valid()) std::_Exit(1);
            std::vector<std::string> log;
            FakeUser user("u", log);
            PlatformMemory platform;
            user.grant = platform.bytes();
            {
                ProcessSingleton::Pointer<FastRAM::BusMaster> first(FastRAM::kFastRAMSingletonName);
                ProcessSingleton::Pointer<FastRAM::BusMaster> second(FastRAM::kFastRAMSingletonName);
                FastRAM::StorageSlab* slab = first->getSlab(0x10, &user);
                if (first.get() != second.get() || !slab || second->getSlab(0x20, &user) != slab)
                    std::_Exit(2);
            }
            ProcessSingleton::Pointer<FastRAM::BusMaster> again(FastRAM::kFastRAMSingletonName);
            again->getSlab(0x10, &user);
            std::_Exit(log.size() == 2 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
