// The secure configuration block and the two control blocks through the
// scripted bus master: channel worlds, violations, all-channel requests,
// channel pointers, status and signal views.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_sec_ctrl.h"
#include "dma/controller/uvo_dmac_status_unit.h"
#include "dma/controller/uvo_dmac_trigger_routing.h"
#include "tests/dma/controller/dmac_lines.h"
#include "tests/dma/controller/dmac_probes.h"

namespace {

using dma_test::LineProbe;
using dma_test::ValueProbe;
using dmac_test::DmacFixture;
using dmac_test::kNonSecurePrivileged;
using dmac_test::kSecurePrivileged;

constexpr uint64_t kChSec0 = 0x000;
constexpr uint64_t kScfgCtrlOffset = 0x040;
constexpr uint64_t kIntrStatus = 0x044;
// Register offsets within a control block; the block of a world.
constexpr uint64_t kChIntrStatus = 0x00, kStatus = 0x08, kCtrl = 0x0C, kChPtr = 0x14, kChCfg = 0x18,
                   kStatusPtr = 0xF0, kStatusVal = 0xF4, kSignalPtr = 0xF8, kSignalVal = 0xFC;
// The two blocks share one register layout, so an address is the world's base plus the register
// offset: block(true) + kCtrl is 0x10C, block(false) + kStatusVal is 0x2F4.
constexpr uint64_t block(bool secure) {
    return secure ? 0x100 : 0x200;
}

// Starts the controller before a test binds its probes, so levels driven during the start are not
// recorded. Both helpers act as a secure privileged master, which reaches the non-secure block as
// well.
struct SecurityBench {
    explicit SecurityBench(const loom::Params& params = {}) : fixture(params) { fixture.start(); }
    uvo_dmac& dmac() { return *fixture.dmac; }
    uint32_t read(uint64_t offset) { return fixture.read(offset, kSecurePrivileged).value; }
    void write(uint64_t offset, uint32_t value) { fixture.write(offset, value, kSecurePrivileged); }

    DmacFixture fixture;
};

TEST(UvoDmacSecConfig, ChannelWorldChangesOnlyForAnIdleChannelAndClearsIt) {
    SecurityBench bench;
    uvo_dmac& dmac = bench.dmac();
    LineProbe nonsec(dmac.ch_nonsec[1]);
    dmac.channel(1).setEnabled(true);
    bench.write(kChSec0, 0x22);
    EXPECT_EQ(dmac.DMASECCFG_SCFG_CHSEC0.value, 0u);
    dmac.channel(1).setEnabled(false);
    // The lower half of the status holds interrupts, the upper half the conditions behind them. A
    // pending interrupt keeps even a disabled channel from counting as idle, while the condition
    // in bit 16 further down does not.
    dmac.DMACH1_CH_STATUS.value = 1u << 9;
    bench.write(kChSec0, 0x2);
    EXPECT_EQ(dmac.DMASECCFG_SCFG_CHSEC0.value, 0u);

    dmac.DMACH1_CH_STATUS.value = 1u << 16;
    dmac.DMACH1_CH_SRCADDR.value = 0x1234;
    bench.write(kChSec0, 0x22);
    // Bit 5 names no channel and keeps its value.
    EXPECT_EQ(dmac.DMASECCFG_SCFG_CHSEC0.value, 0x2u);
    EXPECT_EQ(nonsec.levels, std::vector<bool>{true});
    EXPECT_FALSE(dmac.channel(1).channelIsSecure());
    EXPECT_FALSE(dmac.DMACH1_CH_CMD.isSecureOnly());
    EXPECT_TRUE(dmac.DMACH0_CH_CMD.isSecureOnly());
    EXPECT_EQ(dmac.DMACH1_CH_SRCADDR.value, 0u);
    EXPECT_EQ(dmac.DMACH1_CH_STATUS.value, 0u);
}

TEST(UvoDmacSecConfig, LockedConfigurationStillClearsTheViolation) {
    SecurityBench bench;
    LineProbe line(bench.dmac().irq_sec_viol_err);
    // The lock has to be in place before the violation, because the test is about clearing
    // INTRSTATUS while the configuration is locked. The same write lets a violation raise the
    // line.
    bench.write(kScfgCtrlOffset, 0x80000001);
    EXPECT_EQ(bench.fixture.read(block(true) + kCtrl, kNonSecurePrivileged).value, 0u);
    bench.fixture.read(block(true) + kCtrl, kNonSecurePrivileged);
    EXPECT_EQ(bench.dmac().DMASECCFG_SCFG_INTRSTATUS.value, 0x10001u);
    EXPECT_EQ(line.levels, std::vector<bool>{true});
    bench.write(kIntrStatus, 0);
    EXPECT_EQ(bench.dmac().DMASECCFG_SCFG_INTRSTATUS.value, 0x10001u);
    bench.write(kIntrStatus, 0x10000);
    EXPECT_EQ(bench.dmac().DMASECCFG_SCFG_INTRSTATUS.value, 0u);
    EXPECT_EQ(line.levels, (std::vector<bool>{true, false}));
}

// A stop request stays readable in CTRL until a channel reports a stop and every channel of the
// world is found stopped. Then the request bits fall and the block raises its own status,
// condition bit 18 with interrupt bit 2, which drives the combined line.
TEST(UvoDmacSecCtrl, AllChannelStopHoldsUntilEveryChannelOfTheWorldStopped) {
    SecurityBench bench;
    uvo_dmac& dmac = bench.dmac();
    LineProbe combined(dmac.irq_comb_sec);
    // Already stopped: nothing until a channel next reports it.
    dmac.DMACH0_CH_STATUS.value = dmac.DMACH1_CH_STATUS.value = 1u << 19;
    bench.write(block(true) + kCtrl, 0x304);
    // 0x304 is the request 0x300 plus the enable in bit 2. This write leaves the request bits out,
    // yet the read still gives 0x304: software cannot withdraw a pending stop.
    bench.write(block(true) + kCtrl, 0x004);
    EXPECT_EQ(bench.read(block(true) + kCtrl), 0x304u);
    EXPECT_TRUE(dmac.securityControl()->isAllChStop(true));
    EXPECT_FALSE(dmac.securityControl()->isAllChPause(true));
    // Channel 1 must lose its preset stopped bit, or the report of channel 0 would already find
    // both stopped and end the request.
    dmac.DMACH1_CH_STATUS.value = 0;
    dmac.statusUnit()->setStopped(0, true);
    EXPECT_EQ(bench.read(block(true) + kCtrl), 0x304u);
    dmac.statusUnit()->setStopped(1, true);
    EXPECT_EQ(bench.read(block(true) + kCtrl), 0x004u);
    EXPECT_EQ(bench.read(block(true) + kStatus), 0x40004u);
    EXPECT_EQ(combined.levels, std::vector<bool>{true});
    // The other block saw nothing.
    EXPECT_EQ(bench.read(block(false) + kStatus), 0u);

    bench.write(block(true) + kStatus, 1u << 18);
    EXPECT_EQ(bench.read(block(true) + kStatus), 0u);
    EXPECT_EQ(combined.levels, (std::vector<bool>{true, false}));
}

TEST(UvoDmacSecCtrl, AllChannelPauseAndIdle) {
    SecurityBench bench;
    uvo_dmac& dmac = bench.dmac();
    // Pause is requested with 0x200, where stop used 0x300. The remaining 0x00A is the enables in
    // bits 1 and 3, which belong to idle and paused.
    bench.write(block(true) + kCtrl, 0x20A);
    EXPECT_TRUE(dmac.securityControl()->isAllChPause(true));
    dmac.statusUnit()->setPaused(0, true);
    dmac.statusUnit()->setPaused(1, true);
    EXPECT_EQ(bench.read(block(true) + kCtrl), 0x00Au);
    EXPECT_EQ(bench.read(block(true) + kStatus), 0x80008u);
    // Disabling a channel lets the block check whether all are idle.
    dmac.channel(0).setEnabled(false);
    // Neither channel was enabled in this test, but the block noticed that only on the report
    // above. Idle adds 0x20002 to the 0x80008 already there, which gives 0xA000A.
    EXPECT_EQ(bench.read(block(true) + kStatus), 0xA000Au);
    // Ending the paused state also ends the pause request; idle stays.
    bench.write(block(true) + kCtrl, 0x20A);
    bench.write(block(true) + kStatus, 1u << 19);
    EXPECT_EQ(bench.read(block(true) + kStatus), 0x20002u);
    EXPECT_EQ(bench.read(block(true) + kCtrl), 0x00Au);
}

TEST(UvoDmacSecCtrl, AnyChannelInterruptFollowsTheBlockBits) {
    SecurityBench bench;
    uvo_dmac& dmac = bench.dmac();
    LineProbe combined(dmac.irq_comb_sec);
    bench.write(block(true) + kCtrl, 0x1);
    dmac.securityControl()->updateChIntrStatus(1, true, true);
    // The block keeps one bit per channel, 0x2 and then 0x3. Two rises and two falls reach the
    // combined line as one of each.
    dmac.securityControl()->updateChIntrStatus(0, true, true);
    EXPECT_EQ(bench.read(block(true) + kChIntrStatus), 0x3u);
    EXPECT_EQ(bench.read(block(true) + kStatus), 0x1u);
    dmac.securityControl()->updateChIntrStatus(1, true, false);
    dmac.securityControl()->updateChIntrStatus(0, true, false);
    EXPECT_EQ(bench.read(block(true) + kStatus), 0u);
    EXPECT_EQ(combined.levels, (std::vector<bool>{true, false}));
}

// A block configures a channel only when its pointer names one of its own world. Both channels are
// secure here, so the same write is lost through the non-secure block and takes effect through the
// secure one.
TEST(UvoDmacSecCtrl, ChannelConfigurationThroughThePointerOfTheChannelsWorld) {
    SecurityBench bench;
    uvo_dmac& dmac = bench.dmac();
    LineProbe priv(dmac.ch_priv[1]);
    bench.write(block(false) + kChPtr, 1);
    bench.write(block(false) + kChCfg, 0x3ABCD);
    EXPECT_EQ(bench.read(block(false) + kChCfg), 0u);
    EXPECT_FALSE(dmac.channel(1).getChannelIdentity().privileged);

    bench.write(block(true) + kChPtr, 1);
    // 0x3ABCD splits into the channel ID 0xABCD in bits 0 to 15, its valid flag in bit 16 and the
    // privileged flag in bit 17. The last also restricts that channel's registers and drives its
    // ch_priv port.
    bench.write(block(true) + kChCfg, 0x3ABCD);
    EXPECT_EQ(bench.read(block(true) + kChCfg), 0x3ABCDu);
    const auto identity = dmac.channel(1).getChannelIdentity();
    EXPECT_EQ(identity.channelId, 0xABCDu);
    EXPECT_TRUE(identity.idValid && identity.privileged);
    EXPECT_TRUE(dmac.DMACH1_CH_USER3.isPrivilegedOnly());
    EXPECT_FALSE(dmac.DMACH0_CH_USER3.isPrivilegedOnly());
    EXPECT_EQ(priv.levels, std::vector<bool>{true});
    bench.write(block(true) + kChPtr, 2);
    EXPECT_EQ(bench.read(block(true) + kChCfg), 0u);
}

TEST(UvoDmacSecCtrl, StatusViewBySelector) {
    SecurityBench bench(loom::Params{{"NUM_CHANNELS", "3"}});
    uvo_dmac& dmac = bench.dmac();
    // The worlds are set first: the change needs idle channels and clears their registers, which
    // would wipe the states set up below.
    bench.write(kChSec0, 0x6);
    dmac.channel(1).setEnabled(true);
    dmac.DMACH2_CH_STATUS.value = 1u << 19;
    dmac.DMACH1_CH_STATUS.value = 1u << 20;
    // Bit n of the view stands for channel n. Selector 0 shows enabled channels (channel 1, 0x2),
    // 2 stopped ones (channel 2, 0x4) and 4 paused ones (channel 1, 0x2); selectors 1, 3 and 5
    // read 0.
    const uint32_t expected[] = {0x2, 0, 0x4, 0, 0x2, 0};
    for (uint32_t selector = 0; selector < 6; ++selector) {
        bench.write(block(false) + kStatusPtr, selector);
        EXPECT_EQ(bench.read(block(false) + kStatusVal), expected[selector]) << selector;
    }
    bench.write(block(true) + kStatusPtr, 2);
    EXPECT_EQ(bench.read(block(true) + kStatusVal), 0u);
}

TEST(UvoDmacSecCtrl, WithoutTheSecurityExtensionEveryChannelIsNonSecure) {
    SecurityBench bench(loom::Params{{"SECEXT_PRESENT", "0"}});
    uvo_dmac& dmac = bench.dmac();
    dmac.channel(0).setEnabled(true);
    EXPECT_EQ(dmac.DMASECCTRL_SEC_STATUSVAL.read(), 0u);
    EXPECT_EQ(bench.read(block(false) + kStatusVal), 0x1u);
    dmac.DMASECCTRL_SEC_CHCFG.write(0x20000);
    EXPECT_FALSE(dmac.channel(0).getChannelIdentity().privileged);
    bench.write(block(false) + kChCfg, 0x20000);
    EXPECT_TRUE(dmac.channel(0).getChannelIdentity().privileged);
}

TEST(UvoDmacSecCtrl, SignalViewDeniesUnconnectedInputsOfTheWorld) {
    SecurityBench bench;
    uvo_dmac& dmac = bench.dmac();
    LineProbe ack0(dmac.trig_in_ack[0]), ack1(dmac.trig_in_ack[1]);
    // An acknowledge goes out only if both the level and the type port are bound, so input 1 needs
    // its type probe too; without it an empty ack1 would prove nothing.
    ValueProbe type0(dmac.trig_in_ack_type[0]), type1(dmac.trig_in_ack_type[1]);
    bench.write(0x008, 0x2);
    bench.write(block(true) + kSignalPtr, 1);
    // Under selector 1 the bits name neither of the two inputs, so nothing is denied. Under
    // selector 0 the mask 0x3 names both, but only input 0 belongs to the secure block: it gets a
    // high acknowledge with type 2, DENY.
    bench.write(block(true) + kSignalVal, 0x3);
    EXPECT_TRUE(ack0.levels.empty());
    bench.write(block(true) + kSignalPtr, 0);
    bench.write(block(true) + kSignalVal, 0x3);
    EXPECT_EQ(ack0.levels, std::vector<bool>{true});
    EXPECT_EQ(type0.values, std::vector<uint32_t>{2});
    EXPECT_TRUE(ack1.levels.empty());
    ASSERT_TRUE(dmac.triggerRouting()->connectTriggerIn(true, 1, 1) == false);
    bench.write(kChSec0, 0x2);
    ASSERT_TRUE(dmac.triggerRouting()->connectTriggerIn(true, 1, 1));
    // Input 1 is now in this block's world but serves a channel, and a connected input is not
    // denied.
    bench.write(block(false) + kSignalVal, 0x3);
    EXPECT_TRUE(ack1.levels.empty());
    // The value is not stored; the read shows pending requests and acknowledge levels.
    dmac.triggerRouting()->hardwareTriggerInRequest(1, 0);
    dmac.triggerRouting()->triggerOutAcknowledge(0, true);
    EXPECT_EQ(bench.read(block(false) + kSignalVal), 0x2u);
    EXPECT_EQ(bench.read(block(true) + kSignalVal), 0u);
    bench.write(block(true) + kSignalPtr, 8);
    EXPECT_EQ(bench.read(block(true) + kSignalVal), 0x1u);
}

}  // namespace
