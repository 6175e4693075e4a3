// The whole bus master as its factory builds it: all three generator kinds
// through the control port, three reset counters per control reset.
// Links once the streaming and random-context generators exist: rename to
// test_bus_master_factory.cpp then.
#include <gtest/gtest.h>

#include <memory>

#include "bus/master/bus_master_factory.h"
#include "tests/bus/master/master_fixture.h"

namespace qfx::testing {
namespace {

TEST(BusMasterFactory, InstantiatesAMasterWithEveryGeneratorKind) {
    loom::ComponentFactory* factory = createBusMasterFactory();
    EXPECT_EQ(factory->getNumberOfEntries(), 0u);
    std::unique_ptr<loom::ComponentBase> component(factory->instantiate("board:master", nullptr, {}));
    factory->release();
    auto* master = dynamic_cast<BusMasterImpl*>(component.get());
    ASSERT_NE(master, nullptr);

    TransactionMasterControl control;
    control.connectTo(&master->masterControl);
    std::unique_ptr<TransactionGenerator> legacy(control.connector.createTransactionGenerator());
    std::unique_ptr<StreamingTransactionGenerator> streaming(
        control.connector.createStreamingTransactionGenerator());
    std::unique_ptr<RandomContextTransactionGenerator> random(
        control.connector.createRandomContextTransactionGenerator());
    EXPECT_NE(legacy, nullptr);
    EXPECT_NE(streaming, nullptr);
    EXPECT_NE(random, nullptr);
}

TEST(BusMasterFactory, EachFactoryPartCountsAControlReset) {
    MasterOnMemory<BusMasterImpl> bus;
    uint32_t value;
    ASSERT_TRUE(bus.master.createTransactionGenerator()->read32(0, &value, false));
    bus.master.masterControl.connector.reset();
    const auto& map = *bus.master.channelBusMaster.readCache.addressMaps().begin()->second;
    EXPECT_EQ(map.channels().begin()->second->resetCounters[Channel<AccessRead>::MASTER_RESETS], 3);
}

}  // namespace
}  // namespace qfx::testing
