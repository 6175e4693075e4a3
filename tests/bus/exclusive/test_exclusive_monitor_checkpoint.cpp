/*
 * Saves monitor state in one rig and restores it in another, then checks the entries, the eviction
 * index and the messages. Most tests serialize the implementation straight to and from a JSON
 * value, which lets them mix table sizes and inspect the stored text. The last one goes through
 * the checkpoint object and its streams instead. Restored entries are also put to use by further
 * loads and stores, so a restore that only looks right in the debug view would still fail.
 */
#include <gtest/gtest.h>

#include "framework/checkpoint/json_serialization.h"
#include "bus/exclusive/exclusive_monitor_checkpoint_interface.h"
#include "framework/json/json_writer.h"
#include "tests/framework/checkpoint/checkpoint_test_support.h"
#include "tests/bus/exclusive/monitor_fixture.h"

namespace qfx::testing {
namespace {

// Keeps the messages so that a test can check both their wording and their number.
struct Messages : cp::SerializationInterface::Callback {
    std::vector<std::string> texts;
    void reportMessage(const char* text) override { texts.push_back(text); }
};

ExclusiveMonitor::Configuration monitors(uint32_t count) {
    ExclusiveMonitor::Configuration config;
    config.number_of_monitors = count;
    return config;
}

// The state is filed under the name "impl", and a restore or compare has to use the same name to
// find it.
loom::JSONValue saved(MonitorRig& rig) {
    cp::JSONSerialization<cp::SAVE> save(nullptr);
    rig.impl().serialize("impl", &save);
    return save.root();
}

TEST(ExclusiveMonitorCheckpoint, RestoresFewerEntriesWithWarning) {
    MonitorRig source(monitors(4));
    // Master 3 takes entry 0 with an 8-byte load, and master 5 then takes entry 1 with a 2-byte
    // one. Entries 2 and 3 stay open.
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
    // Each exclusive entry is announced on restore as if it had just been loaded. The open entries
    // produce no event.
    EXPECT_EQ(target.events(), (std::vector<std::string>{"3:ExclusiveLoad", "5:ExclusiveLoad"}));
    ExclusiveMonitor::DebugInterface& view = *target.monitor.getDebugInterface();
    EXPECT_TRUE(view.isExclusive(1));
    EXPECT_EQ(view.getAddress(1), 0x280u);
    EXPECT_TRUE(view.isNonSecure(1) && view.isNSE(1));
    EXPECT_EQ(target.impl().inUseCount(), 2u);
    // The restored width decides the store as before.
    EXPECT_EQ(target.strex(3, 0x140, 3), Tx_Result(Tx_Result::OK));
}

// Eight monitors saved after `evictions` further loads, restored into two:
// the first two entries come back, and the next load of a new master, with
// both entries held, evicts an entry of the two-entry table.
TEST(ExclusiveMonitorCheckpoint, RestoresFirstEntriesOfALargerCheckpoint) {
    struct Case {
        uint32_t evictions;  // next_evict_id as saved
        uint32_t nextEvictId;
        uint32_t masters[2];
    };
    // One eviction leaves master 9 in entry 0 and master 2 in entry 1. Five evictions put masters
    // 9 to 13 in entries 0 to 4, so the first two hold 9 and 10. The saved index 5 does not exist
    // in a table of two and comes back as 1.
    const Case cases[] = {
        {1, 1, {9, 2}},
        // An index past the smaller table once wrote past it.
        {5, 1, {9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.evictions);
        MonitorRig source(monitors(8));
        for (uint32_t m = 1; m <= 8 + c.evictions; ++m) source.ldrex(m, 0x10 * m);
        // The remaining checks mean nothing unless the source really saved this index, so a
        // mismatch ends the test here.
        ASSERT_EQ(source.impl().nextEvictId(), c.evictions);
        const loom::JSONValue state = saved(source);

        MonitorRig target(monitors(2));
        Messages messages;
        cp::JSONSerialization<cp::RESTORE> restore(&messages, state);
        target.impl().serialize("impl", &restore);
        // The size difference is reported once, not once for each entry that is left out.
        EXPECT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(target.impl().nextEvictId(), c.nextEvictId);
        EXPECT_EQ(target.impl().getMasterId(0), c.masters[0]);
        EXPECT_EQ(target.impl().getMasterId(1), c.masters[1]);

        // Both entries are held, so master 20 replaces the one at index 1. The index then wraps
        // from 1 to 0, which shows it follows the size of the new table.
        target.ldrex(20, 0x200);
        EXPECT_EQ(target.impl().getMasterId(1), 20u);
        EXPECT_EQ(target.impl().inUseCount(), 2u);
        EXPECT_EQ(target.impl().nextEvictId(), 0u);
    }
}

// Fixes the stored names and units, because a change to either would make existing checkpoints
// unreadable.
TEST(ExclusiveMonitorCheckpoint, SavedLayout) {
    MonitorRig rig(monitors(1));
    // The width is passed as log2 but stored in bytes, so 2 appears as 4. The address 0x20 appears
    // as decimal 32.
    rig.access({4, 0x20, true, true, 2, attr::NON_SECURE});
    const loom::JSONValue state = saved(rig);
    // Comparing an unchanged monitor with its own saved state must find no difference.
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
        // The source is destroyed at the end of this block, so the target can draw on nothing but
        // the streams.
        MonitorRig source;
        source.ldrex(6, 0x600);
        ExclusiveMonitorCheckpointInterface* checkpoint = source.monitor.getCheckpointInterface(&source.host);
        // A repeated request returns the same checkpoint object instead of making a second one.
        EXPECT_EQ(source.monitor.getCheckpointInterface(&source.host), checkpoint);
        ASSERT_TRUE(checkpoint->save(&streams));
    }
    MonitorRig target;
    ASSERT_TRUE(target.monitor.getCheckpointInterface(&target.host)->restore(&streams));
    EXPECT_EQ(target.impl().getMasterId(0), 6u);
    // No load was made in this rig, so the store can succeed only through the restored entry.
    EXPECT_EQ(target.strex(6, 0x600), Tx_Result(Tx_Result::OK));
}

}  // namespace
}  // namespace qfx::testing
