// An intermediary's routes end with it: each master whose channel ran
// through it asks its mapper again at the next access.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/bus/interconnect/channel_handler_fixture.h"

namespace qfx::testing {
namespace {

struct RemapIntermediaryTest : ::testing::Test {
    FakeRoute route;
    FakeMapper mapper{route};
    std::vector<std::unique_ptr<MapperMaster>> masters;
    RequestRecord record;

    void addMasters(int count) {
        for (int i = 0; i < count; ++i) masters.push_back(std::make_unique<MapperMaster>(mapper));
    }
    void readAll() {
        for (auto& master : masters) master->read(0x1000, record);
    }
};

TEST_F(RemapIntermediaryTest, DestroyingAnUnusedIntermediaryTouchesNoChannel) {
    auto unused = std::make_unique<FakeIntermediary>();
    addMasters(1);
    readAll();  // a route without an intermediary
    unused.reset();
    EXPECT_EQ(masters[0]->revoked, 0);
    EXPECT_EQ(mapper.slotCount(), 1u);
}

TEST_F(RemapIntermediaryTest, DestroyingAnIntermediaryRevokesEveryRouteThroughIt) {
    auto intermediary = std::make_unique<FakeIntermediary>();
    mapper.intermediary = intermediary.get();
    addMasters(7);  // beyond the four inline slots
    readAll();
    masters[1]->drop();  // free slots inline and in the overflow
    masters[5]->drop();
    EXPECT_EQ(intermediary->handlerList()->freeCount(), 2u);
    EXPECT_EQ(mapper.decisions, 7);

    mapper.intermediary = nullptr;
    intermediary.reset();
    for (int i : {0, 2, 3, 4, 6}) EXPECT_EQ(masters[i]->revoked, 1) << "master " << i;
    EXPECT_EQ(mapper.slotCount(), 0u);  // every handler has gone

    readAll();
    EXPECT_EQ(mapper.decisions, 14);
    EXPECT_EQ(mapper.slotCount(), 7u);
}

TEST_F(RemapIntermediaryTest, AnIntermediaryDestroyedWhileItForwardsEndsTheRoute) {
    auto intermediary = std::make_unique<FakeIntermediary>();
    mapper.intermediary = intermediary.get();
    addMasters(1);
    readAll();
    route.endPoint.onRequest = [&](DownstreamRequest<AccessRead>*) {
        mapper.intermediary = nullptr;
        intermediary.reset();
        return Tx_Result(Tx_Result::OK);
    };
    EXPECT_EQ(masters[0]->read(0x1000, record), Tx_Result::OK);
    EXPECT_EQ(masters[0]->revoked, 1);
    EXPECT_EQ(mapper.slotCount(), 0u);
    readAll();
    EXPECT_EQ(mapper.decisions, 2);
}

}  // namespace
}  // namespace qfx::testing
