#include <gtest/gtest.h>

#include "framework/checkpoint/json_serialization.h"
#include "bus/exclusive/exclusive_monitor_checkpoint_interface.h"
#include "framework/json/json_writer.h"
#include "tests/framework/checkpoint/checkpoint_test_support.h"
#include "tests/bus/exclusive/monitor_fixture.h"

namespace qfx::testing {
namespace {

struct Messages : cp::SerializationInterface::Callback {
    std::vector<std::string> texts;
    void reportMessage(const char* text) override { texts.push_back(text); }
};

ExclusiveMonitor::Configuration monitors(uint32_t count) {
    ExclusiveMonitor::Configuration config;
    config.number_of_monitors = count;
    return config;
}

loom::JSONValue saved(MonitorRig& rig) {
    cp::JSONSerialization<cp::SAVE> save(nullptr);
    rig.impl().serialize("impl", &save);
    return save.root();
}

TEST(ExclusiveMonitorCheckpoint, RestoresFewerEntriesWithWarning) {
    MonitorRig source(monitors(4));
    source.ldrex(3, 0x140, 3);
    source.access({5, 0x280, true, true, 1, attr::SECURITY_RL});
    const loom::JSONValue state = saved(source);

    MonitorRig target(monitors(8));
    Messages messages;
    cp::JSONSerialization<cp::RESTORE> restore(&messages, state);
    target.impl().serialize("impl", &restore);

    EXPECT_EQ(messages.texts,
              (std::vector<std::string>{"Warning: Monitor configured for 8 monitors, but 4 found "
                                        "in checkpoint. Restoring first 4 monitors."}));
    EXPECT_EQ(target.events(), (std::vector<std::string>{"3:ExclusiveLoad", "5:ExclusiveLoad"}));
    ExclusiveMonitor::DebugInterface& view = *target.monitor.getDebugInterface();
    EXPECT_TRUE(view.isExclusive(1));
    EXPECT_EQ(view.getAddress(1), 0x280u);
    EXPECT_TRUE(view.isNonSecure(1) && view.isNSE(1));
    EXPECT_EQ(target.impl().inUseCount(), 2u);
    // The restored width decides the store as before.
    EXPECT_EQ(target.strex(3, 0x140, 3), Tx_Result(Tx_Result::OK));
}

TEST(ExclusiveMonitorCheckpoint, RestoresFirstEntriesOfALargerCheckpoint) {
    MonitorRig source(monitors(8));
    for (uint32_t m = 1; m <= 8; ++m) source.ldrex(m, 0x10 * m);
    source.ldrex(9, 0x90);  // next_evict_id 1
    const loom::JSONValue state = saved(source);

    MonitorRig target(monitors(2));
    Messages messages;
    cp::JSONSerialization<cp::RESTORE> restore(&messages, state);
    target.impl().serialize("impl", &restore);
    EXPECT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(target.impl().nextEvictId(), 1u);
    EXPECT_EQ(target.impl().getMasterId(0), 9u);
    EXPECT_EQ(target.impl().getMasterId(1), 2u);
}

TEST(ExclusiveMonitorCheckpoint, SavedLayout) {
    MonitorRig rig(monitors(1));
    rig.access({4, 0x20, true, true, 2, attr::NON_SECURE});
    const loom::JSONValue state = saved(rig);
    cp::JSONSerialization<cp::COMPARE> compare(nullptr, state);
    rig.impl().serialize("impl", &compare);
    EXPECT_TRUE(compare.isConsistent());
    std::ostringstream text;
    loom::JSONStreamWriter(false, false).write(text, state);
    // JSON objects keep their members sorted by name.
    EXPECT_EQ(text.str(),
              "{\"impl\":{\"monitors\":[{\"access_width\":4,\"address\":32,\"is_open\":false,\"master_id\":4,"
              "\"non_secure\":true,\"nse\":false}],\"next_evict_id\":0}}");
}

}  // namespace
}  // namespace qfx::testing

namespace qfx::testing {
namespace {

TEST(ExclusiveMonitorCheckpoint, RoundTripThroughCheckpointObject) {
    checkpoint_test::MemoryStreams streams;
    {
        MonitorRig source;
        source.ldrex(6, 0x600);
        ExclusiveMonitorCheckpointInterface* checkpoint = source.monitor.getCheckpointInterface(&source.host);
        EXPECT_EQ(source.monitor.getCheckpointInterface(&source.host), checkpoint);
        ASSERT_TRUE(checkpoint->save(&streams));
    }
    MonitorRig target;
    ASSERT_TRUE(target.monitor.getCheckpointInterface(&target.host)->restore(&streams));
    EXPECT_EQ(target.impl().getMasterId(0), 6u);
    EXPECT_EQ(target.strex(6, 0x600), Tx_Result(Tx_Result::OK));
}

}  // namespace
}  // namespace qfx::testing
