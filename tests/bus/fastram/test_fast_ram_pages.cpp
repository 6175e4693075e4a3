// The page lists of a fast RAM slab: watching, revoking, notifying and users
// leaving them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bus/fastram/fast_ram.h"
#include "tests/bus/fastram/fast_ram_fixture.h"

namespace {

using FastRAM::kPageSize;
using fastram_test::FakeUser;

constexpr uint64_t kPage = FastRAM::kSlabSize + 5 * kPageSize;  // page 5 of slab 1
constexpr size_t kPageIndex = 5;

class FastRamPages : public ::testing::Test {
protected:
    void SetUp() override {
        fastRam = fastram_test::makeFastRam("+ 4000000 4000000\n");
        first.grant = platform.bytes();
        slab = fastRam->getSlab(kPage, &first);
        ASSERT_NE(slab, nullptr);
        log.clear();
    }
    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    fastram_test::PlatformMemory platform;
    FakeUser first{"first", log};
    FakeUser second{"second", log};
    std::unique_ptr<FastRAM::BusMaster> fastRam;
    FastRAM::StorageSlab* slab = nullptr;
};

// Each watch earns one revocation: users stay listed, and a revoked page is
// revoked again only once someone watches it again.
TEST_F(FastRamPages, TwoWatchersAreRevokedOncePerWatch) {
    slab->watchPage(kPage, kPageIndex, &first);
    slab->watchPage(kPage, kPageIndex, &second);
    EXPECT_TRUE(takeLog().empty());

    slab->revokePage(kPage);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"second revokeDMI 4005000", "first revokeDMI 4005000"}));
    slab->revokePage(kPage + 0x10);
    EXPECT_TRUE(takeLog().empty());

    // The first watch after a revocation tells every listed user, the watcher too.
    slab->watchPage(kPage, kPageIndex, &first);
    EXPECT_EQ(takeLog(),
              (std::vector<std::string>{"second pageWatched 4005000", "first pageWatched 4005000"}));
    slab->revokePage(kPage);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"second revokeDMI 4005000", "first revokeDMI 4005000"}));
}

TEST_F(FastRamPages, AUserStaysOnTheFirstPageItWatched) {
    slab->watchPage(kPage, kPageIndex, &first);
    slab->watchPage(kPage + kPageSize, kPageIndex + 1, &first);
    EXPECT_TRUE(slab->pageWatched(kPageIndex + 1));

    slab->revokePage(kPage + kPageSize);
    slab->revokePage(kPage);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"first revokeDMI 4005000"}));
}

TEST_F(FastRamPages, DestroyedUserLeavesItsList) {
    auto doomed = std::make_unique<FakeUser>("doomed", log);
    slab->watchPage(kPage, kPageIndex, &first);
    slab->watchPage(kPage, kPageIndex, doomed.get());
    slab->watchPage(kPage, kPageIndex, &second);
    EXPECT_EQ(doomed->container(), slab);
    doomed.reset();

    slab->revokePage(kPage);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"second revokeDMI 4005000", "first revokeDMI 4005000"}));
    slab->removeUser(&second);
    slab->removeUser(&first);
    slab->watchPage(kPage, kPageIndex, &first);
    slab->revokePage(kPage);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"first revokeDMI 4005000"}));
}

// Counts its notifications; may act on the slab from inside notify, which
// runs after the slab's lock is let go.
class CountingTarget : public FastRAM::CallBack::EventNotification {
public:
    void notify() override {
        ++calls;
        if (onNotify) onNotify();
    }
    int calls = 0;
    std::function<void()> onNotify;
};

// More armed users than the inline part of the target list holds, one
// unarmed user and an armed user of another page: the armed users of the
// page are notified once each and disarmed.
TEST_F(FastRamPages, NotifyCallsTheArmedTargetsOfThePageOnce) {
    std::vector<std::unique_ptr<FakeUser>> users;
    std::vector<CountingTarget> targets(10);
    for (size_t i = 0; i < targets.size(); ++i) {
        users.push_back(std::make_unique<FakeUser>("u" + std::to_string(i), log));
        users.back()->armNotification(&targets[i]);
        const bool otherPage = i == targets.size() - 1;
        slab->watchPage(kPage + (otherPage ? kPageSize : 0), kPageIndex + otherPage, users.back().get());
    }
    slab->watchPage(kPage, kPageIndex, &first);
    // Watching the same slab from inside notify would deadlock under its lock.
    targets[0].onNotify = [&] { slab->watchPage(kPage, kPageIndex, &second); };

    slab->notifyPage(kPage + 0x40);
    slab->notifyPage(kPage + 0x80);
    for (size_t i = 0; i + 1 < targets.size(); ++i) EXPECT_EQ(targets[i].calls, 1) << i;
    EXPECT_EQ(targets.back().calls, 0);
    EXPECT_EQ(second.container(), slab);
}

}  // namespace
