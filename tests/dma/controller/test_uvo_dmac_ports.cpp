// The controller's ports, subcomponents, latched inputs, debug adapter and
// channel register lookup, enabled and disabled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_qedi.h"
#include "tests/dma/controller/dmac_fixture.h"

namespace {

using dmac_test::DmacFixture;
using loom::SignalState;

// Every published port: a single port has count 0, an array its size.
const struct {
    const char* name;
    // Also selects the lookup: 0 goes through lookupPort, any other count through
    // lookupPortIndexed for the indexes 0 to count - 1.
    int32_t count;
} kPorts[] = {
    {"qfxbus_s", 0},
    {"qfxbus_m0", 0},
    {"qfxbus_m1", 0},
    {"qfxbus_stream_in", 16},
    {"qfxbus_stream_out", 16},
    {"trig_in_req", 32},
    {"trig_in_req_type", 32},
    {"trig_in_ack", 32},
    {"trig_in_ack_type", 32},
    {"trig_out_req", 32},
    {"trig_out_ack", 32},
    {"irq_channel", 16},
    {"irq_comb_nonsec", 0},
    {"irq_comb_sec", 0},
    {"irq_comb_nonsec_err", 0},
    {"irq_comb_sec_err", 0},
    {"irq_sec_viol_err", 0},
    {"gpo_ch", 16},
    {"allch_stop_req_nonsec", 0},
    {"allch_stop_req_sec", 0},
    {"allch_pause_req_nonsec", 0},
    {"allch_pause_req_sec", 0},
    {"allch_stop_ack_nonsec", 0},
    {"allch_stop_ack_sec", 0},
    {"allch_pause_ack_nonsec", 0},
    {"allch_pause_ack_sec", 0},
    {"ch_enabled", 16},
    {"ch_err", 16},
    {"ch_stopped", 16},
    {"ch_paused", 16},
    {"ch_priv", 16},
    {"ch_nonsec", 16},
    {"boot_en", 0},
    {"boot_addr", 0},
    {"boot_memattr", 0},
    {"boot_shareattr", 0},
    {"clk_in", 0},
    {"reset_in", 0},
};

// The smallest configuration must not shrink the port list: code that connects ports by name finds
// all 16 channel and 32 trigger elements whatever the counts say, on a disabled device too.
TEST(UvoDmacPorts, OneChannelStillPublishesEveryPortAtItsFullSize) {
    for (const char* disabled : {"0", "1"}) {
        DmacFixture fixture(
            loom::Params{{"NUM_CHANNELS", "1"}, {"NUM_TRIGGER_IN", "0"}, {"DISABLE_DEVICE", disabled}});
        uvo_dmac& dmac = *fixture.dmac;
        size_t published = 2;  // "$control" and "$extra_control_port"
        for (const auto& port : kPorts) {
            SCOPED_TRACE(port.name);
            if (port.count == 0) {
                EXPECT_NE(dmac.lookupPort(port.name), nullptr);
                ++published;
                continue;
            }
            for (int32_t i = 0; i < port.count; ++i)
                EXPECT_NE(dmac.lookupPortIndexed(port.name, i), nullptr) << i;
            // The index just past the end must give null, which shows that the array is not larger
            // than the table says.
            EXPECT_EQ(dmac.lookupPortIndexed(port.name, port.count), nullptr);
            published += port.count;
        }
        // findPort also takes an element as text, with its index in brackets, and must return the
        // member itself.
        EXPECT_EQ(dmac.findPort("trig_in_req[31]"), &dmac.trig_in_req[31]);
        EXPECT_EQ(dmac.findPort("boot_addr"), &dmac.boot_addr);
        // Catches a published port that has no row above. The sum is 22 single ports, 10 arrays of
        // 16, 6 arrays of 32 and the 2 control ports: 22 + 160 + 192 + 2 = 376.
        EXPECT_EQ(dmac.publishedPorts().size(), published);
    }
}

// One channel is configured, yet all 35 children are expected: three for the buses and 16 in each
// stream direction.
TEST(UvoDmacPorts, CreatesTheBusSubcomponentsWithTheirGenerators) {
    DmacFixture fixture(loom::Params{{"NUM_CHANNELS", "1"}});
    uvo_dmac& dmac = *fixture.dmac;
    std::vector<std::string> expected = {"board.dmac.qfxbus_s_bus_slave", "board.dmac.qfxbus_m0_bus_master",
                                         "board.dmac.qfxbus_m1_bus_master"};
    for (int n = 0; n < 16; ++n)
        expected.push_back("board.dmac.qfxbus_stream_in_bus_slave_ch_" + std::to_string(n));
    // A loop of its own, because all the stream inputs are created before the first stream output;
    // the lists are compared in order.
    for (int n = 0; n < 16; ++n)
        expected.push_back("board.dmac.qfxbus_stream_out_bus_master_ch_" + std::to_string(n));
    std::vector<std::string> children;
    for (loom::ComponentBase* child : dmac.children().list())
        children.push_back(child->getHierarchicalName());
    EXPECT_EQ(children, expected);

    EXPECT_NE(dmac.m0Generator(), nullptr);
    EXPECT_NE(dmac.m1Generator(), nullptr);
    // Two separate generators, so that traffic for one master port cannot end up on the other.
    EXPECT_NE(dmac.m0Generator(), dmac.m1Generator());
    for (unsigned n = 0; n < 16; ++n) EXPECT_NE(dmac.streamOutGenerator(n), nullptr) << n;
}

// Runs the same writes against an enabled and a disabled controller. The first must keep each
// value after the write, the second must go on reading zero, although its ports still accept
// connections.
TEST(UvoDmacPorts, BootInputsAndRequestTypesAreLatchedUnlessDisabled) {
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        DmacFixture fixture(loom::Params{{"DISABLE_DEVICE", disabled ? "1" : "0"}});
        uvo_dmac& dmac = *fixture.dmac;
        loom::Signal bootEnable;
        loom::ValuePort64 bootAddress;
        loom::ValuePort memAttr, shareAttr, requestType;
        bootEnable.connectTo(&dmac.boot_en);
        bootAddress.connectTo(&dmac.boot_addr);
        memAttr.connectTo(&dmac.boot_memattr);
        shareAttr.connectTo(&dmac.boot_shareattr);
        requestType.connectTo(&dmac.trig_in_req_type[31]);

        // Read before any write, so that the 2 expected later is known to come from the port.
        EXPECT_EQ(dmac.triggerInRequestType(31), 0u);
        bootEnable.connector.setValue(SignalState::Asserted);
        // Uses the upper 32 bits as well, so an address cut to 32 bits on its way would show.
        bootAddress.connector.setValue(0x123456789ABCDEF0ul);
        memAttr.connector.setValue(0x44);
        shareAttr.connector.setValue(0x3);
        requestType.connector.setValue(2);

        EXPECT_EQ(dmac.bootEnable(), !disabled);
        EXPECT_EQ(dmac.bootAddress(), disabled ? 0 : 0x123456789ABCDEF0ul);
        EXPECT_EQ(dmac.bootMemAttr(), disabled ? 0u : 0x44u);
        EXPECT_EQ(dmac.bootShareAttr(), disabled ? 0u : 0x3u);
        EXPECT_EQ(dmac.triggerInRequestType(31), disabled ? 0u : 2u);
        // Only input 31 was driven; a type stored under the wrong index would turn up in one of
        // the others.
        for (unsigned input = 0; input < 31; ++input) EXPECT_EQ(dmac.triggerInRequestType(input), 0u);

        // Boot enable follows the level of its input and does not stay set once it has been
        // asserted.
        bootEnable.connector.setValue(SignalState::Released);
        EXPECT_FALSE(dmac.bootEnable());
    }
}

TEST(UvoDmacPorts, AnyStateButAssertedClearsBootEnable) {
    DmacFixture fixture;
    loom::Signal bootEnable;
    bootEnable.connectTo(&fixture.dmac->boot_en);
    // Asserting first matters: boot enable starts out false, so without this the check could not
    // tell a cleared input from an ignored one.
    bootEnable.connector.setValue(SignalState::Asserted);
    bootEnable.connector.setValue(static_cast<SignalState>(7));
    EXPECT_FALSE(fixture.dmac->bootEnable());
}

TEST(UvoDmacDebugAdapter, NamesTheTargetAndRegistersUnderTheEmptyName) {
    for (bool disabled : {false, true}) {
        // Passes the words "true" and "false" where the tests above pass digits; both forms have
        // to reach the flag.
        DmacFixture fixture(loom::Params{{"DISABLE_DEVICE", disabled ? "true" : "false"}});
        uvo_dmac& dmac = *fixture.dmac;
        EXPECT_EQ(dmac.isDisabled(), disabled);
        uvo_dmac::uvo_dmacQEDI& adapter = dmac.debugAdapter();
        EXPECT_EQ(adapter.controller(), &dmac);
        quorix::QEDITargetFeatures_t features;
        // The structure is not initialised here, so its strings may be read only after the call
        // has reported success.
        ASSERT_EQ(adapter.QEDIGetTargetFeatures(&features), quorix::QEDI_RET_OK);
        // A debugger can tell a disabled device by this name alone; the version is the same in
        // both cases.
        EXPECT_STREQ(features.featureName, disabled ? "uvo_dmac_IS_DISABLE" : "uvo_dmac");
        EXPECT_STREQ(features.featureVersion, "11.22.38");
        // Must hold before the next line, where at() throws if the key is missing.
        ASSERT_EQ(dmac.debugInterfaces().count("dmac"), 1u);
        // The map holds pointers to the QEDI base, so the adapter is cast to that base before the
        // addresses are compared.
        EXPECT_EQ(dmac.debugInterfaces().at("dmac"), static_cast<quorix::QEDI*>(&adapter));
    }
}

// The kind is given by the address of its offsets table and the channel by a number. The first two
// checks compare addresses, so the lookup must return the controller's own register and not a
// copy.
TEST(UvoDmacLookup, FindsAChannelRegisterByItsKindAndChannel) {
    DmacFixture fixture;
    uvo_dmac& dmac = *fixture.dmac;
    EXPECT_EQ(&dmac.channelRegister(&UvoDmacRegs::offsets_CH_CMD, 0), &dmac.DMACH0_CH_CMD);
    EXPECT_EQ(&dmac.channelRegister(&UvoDmacRegs::offsets_CH_LINKADDR, 3), &dmac.DMACH3_CH_LINKADDR);
    // Channel 15 has its registers even though the default configuration has only 2 channels.
    EXPECT_EQ(dmac.channelRegister(&UvoDmacRegs::offsets_CH_BUILDCFG1, 15).getName(), "DMACH15_CH_BUILDCFG1");
}

// The fixture is built but not started. The clock pointer is already usable then, and a frequency
// of 0 gives waits of zero ticks, as the fiber test shows for its 0 Hz source.
TEST(UvoDmacClock, IsAZeroHertzSourceUntilAResetFindsOne) {
    DmacFixture fixture;
    ASSERT_NE(fixture.dmac->clock(), nullptr);
    EXPECT_EQ(fixture.dmac->clock()->getFrequency(), 0.0);
}

}  // namespace
