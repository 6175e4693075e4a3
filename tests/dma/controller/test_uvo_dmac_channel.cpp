// Channels as "init" creates them and the resets configure them: names,
// registers, hooks, the enable lock and the locks of absent features, the
// build configuration and the selection words; register behaviour through
// the scripted bus master.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_status_unit.h"
#include "tests/dma/controller/dmac_fixture.h"

namespace {

using dmac_test::DmacFixture;
using dmac_test::kSecurePrivileged;
using ns_uvo_dmac::ChannelReg;
using ns_uvo_dmac::UvoDmacChannel;
using Kinds = std::set<std::string>;

constexpr uint64_t kChannel0 = 0x1000;

// The held registers by kind name, in pointer order.
const struct {
    ChannelReg which;
    const char* name;
} kHeld[] = {
#define DMA_HELD_REGISTER(kind, feature, enableLocked, clearReset) {ChannelReg::kind, #kind},
#include "dma/controller/uvo_dmac_channel_registers.def"
#undef DMA_HELD_REGISTER
};

Kinds lockedKinds(const UvoDmacChannel& channel) {
    Kinds locked;
    for (const auto& held : kHeld)
        if (channel.reg(held.which).isWriteLocked()) locked.insert(held.name);
    return locked;
}

const Kinds kHighWords = {"CH_SRCADDRHI", "CH_DESADDRHI", "CH_LINKADDRHI"};
const Kinds kExtendedFeatures = {"CH_YADDRSTRIDE", "CH_FILLVAL",  "CH_YSIZE",
                                 "CH_TMPLTCFG",    "CH_SRCTMPLT", "CH_DESTMPLT"};
// Locked while enabled, whatever the configuration: all but these.
const Kinds kNeverLockedByEnable = {"CH_CMD",   "CH_STATUS", "CH_GPOREAD0", "CH_USER0",
                                    "CH_USER1", "CH_USER2",  "CH_USER3"};

Kinds unite(const Kinds& a, const Kinds& b) {
    Kinds all = a;
    all.insert(b.begin(), b.end());
    return all;
}

TEST(UvoDmacChannel, InitCreatesNamedChannelsOverTheirOwnRegisters) {
    DmacFixture fixture(loom::Params{{"NUM_CHANNELS", "3"}});
    fixture.start();
    uvo_dmac& dmac = *fixture.dmac;
    ASSERT_EQ(dmac.channelCount(), 3u);
    for (unsigned n = 0; n < 3; ++n) {
        const UvoDmacChannel& channel = dmac.channel(n);
        EXPECT_EQ(channel.name(), "board.dmac_channel_" + std::to_string(n));
        EXPECT_EQ(channel.channelNumber(), n);
        ASSERT_EQ(channel.registerList().size(), 36u);
        for (size_t k = 0; k < std::size(kHeld); ++k)
            EXPECT_EQ(channel.registerList()[k]->getName(),
                      "DMACH" + std::to_string(n) + "_" + kHeld[k].name);
        EXPECT_EQ(channel.sourceRequest().channel, n);
        EXPECT_TRUE(channel.sourceRequest().isRead);
        EXPECT_FALSE(channel.destinationRequest().isRead);
        EXPECT_EQ(channel.clock(), dmac.clock());
        EXPECT_EQ(dmac.channel(n).fifo().capacity(), 8u);
    }
    EXPECT_EQ(dmac.clock()->getFrequency(), 25e6);
}

TEST(UvoDmacChannel, LocksByConfigurationDisabledAndEnabled) {
    const struct {
        const char* addrWidth;
        const char* extended;
        Kinds lockedWhileDisabled;
    } cases[] = {
        {"32", "1", kHighWords},
        {"64", "1", {}},
        {"32", "0", unite(kHighWords, kExtendedFeatures)},
        {"64", "0", kExtendedFeatures},
    };
    Kinds all;
    for (const auto& held : kHeld) all.insert(held.name);
    Kinds lockedWhileEnabled;
    for (const std::string& kind : all)
        if (kNeverLockedByEnable.count(kind) == 0) lockedWhileEnabled.insert(kind);

    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("ADDR_WIDTH ") + c.addrWidth + ", CH_EXT_FEAT_EN " + c.extended);
        DmacFixture fixture(loom::Params{{"ADDR_WIDTH", c.addrWidth}, {"CH_EXT_FEAT_EN", c.extended}});
        fixture.start();
        UvoDmacChannel& channel = fixture.dmac->channel(1);
        EXPECT_EQ(lockedKinds(channel), c.lockedWhileDisabled);
        channel.setEnabled(true);
        EXPECT_EQ(lockedKinds(channel), lockedWhileEnabled);
        channel.setEnabled(false);
        EXPECT_EQ(lockedKinds(channel), c.lockedWhileDisabled);
    }
}

// Writes that an enabled channel ignores, and those it takes.
TEST(UvoDmacChannel, EnabledChannelIgnoresConfigurationWritesOnly) {
    for (const char* extended : {"1", "0"}) {
        SCOPED_TRACE(std::string("CH_EXT_FEAT_EN ") + extended);
        DmacFixture fixture(loom::Params{{"CH_EXT_FEAT_EN", extended}});
        fixture.start();
        uvo_dmac& dmac = *fixture.dmac;
        dmac.channel(0).setEnabled(true);
        EXPECT_EQ(dmac.DMACH0_CH_CMD.value, 1u);
        fixture.write(kChannel0 + 0x0C, 0x10, kSecurePrivileged);
        fixture.write(kChannel0 + 0x10, 0x1234, kSecurePrivileged);
        fixture.write(kChannel0 + 0xE8, 0x5678, kSecurePrivileged);
        EXPECT_EQ(dmac.DMACH0_CH_CTRL.value, 0x200200u);
        EXPECT_EQ(dmac.DMACH0_CH_SRCADDR.value, 0u);
        EXPECT_EQ(dmac.DMACH0_CH_USER0.value, 0x5678u);
        fixture.write(kChannel0, 0x11, kSecurePrivileged);
        EXPECT_EQ(dmac.DMACH0_CH_CMD.value, 0x11u);
    }
}

TEST(UvoDmacChannel, AbsentFeaturesIgnoreWritesAndTemplatesReadZero) {
    const struct {
        const char* addrWidth;
        const char* extended;
        uint32_t ctrl, srcAddrHi, fillVal, srcTmplt;
    } cases[] = {
        // XTYPE 3 and YTYPE 3 written: kept with wrap and 2D, else XTYPE 1 and YTYPE 0.
        {"64", "1", 0x3600, 0x77, 0x77, 0x77},
        {"32", "0", 0x0200, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extended);
        DmacFixture fixture(loom::Params{{"ADDR_WIDTH", c.addrWidth}, {"CH_EXT_FEAT_EN", c.extended}});
        fixture.start();
        for (uint64_t offset : {0x14, 0x38, 0x44}) fixture.write(kChannel0 + offset, 0x77, kSecurePrivileged);
        fixture.write(kChannel0 + 0x0C, 0x3600, kSecurePrivileged);
        uvo_dmac& dmac = *fixture.dmac;
        EXPECT_EQ(dmac.DMACH0_CH_CTRL.value, c.ctrl);
        EXPECT_EQ(dmac.DMACH0_CH_SRCADDRHI.value, c.srcAddrHi);
        EXPECT_EQ(dmac.DMACH0_CH_FILLVAL.value, c.fillVal);
        EXPECT_EQ(fixture.read(kChannel0 + 0x44, kSecurePrivileged).value, c.srcTmplt);
        EXPECT_EQ(fixture.read(kChannel0 + 0x48, kSecurePrivileged).value, c.srcTmplt == 0 ? 0u : 1u);
    }
}

TEST(UvoDmacChannel, StatusWritesClearThroughTheStatusUnit) {
    DmacFixture fixture;
    fixture.start();
    uvo_dmac& dmac = *fixture.dmac;
    dmac.DMACH0_CH_INTREN.value = 0x101;
    dmac.statusUnit()->setSrcTrigInWait(0, true);
    dmac.statusUnit()->setDone(0, true);
    EXPECT_EQ(dmac.DMACH0_CH_STATUS.value, 0x01010101u);
    // Bits 24 to 26 arrive as stored: a write of 0 ends the trigger wait.
    fixture.write(kChannel0 + 0x04, 0, kSecurePrivileged);
    EXPECT_EQ(dmac.DMACH0_CH_STATUS.value, 0x00010001u);
    fixture.write(kChannel0 + 0x04, 0x10000, kSecurePrivileged);
    EXPECT_EQ(dmac.DMACH0_CH_STATUS.value, 0u);
    EXPECT_FALSE(dmac.statusUnit()->irqLevel(0));
}

TEST(UvoDmacChannel, GpoReadShowsTheDrivenValueWhateverWasWritten) {
    DmacFixture fixture(loom::Params{{"GPO_WIDTH", "8"}});
    fixture.start();
    uvo_dmac& dmac = *fixture.dmac;
    fixture.write(kChannel0 + 0x80, 0x5, kSecurePrivileged);
    EXPECT_EQ(fixture.read(kChannel0 + 0x80, kSecurePrivileged).value, 0u);
    dmac.DMACH0_CH_GPOEN0.value = 0x3C;
    dmac.DMACH0_CH_GPOVAL0.value = 0xFF;
    dmac.channel(0).driveGpoUnconditionally();
    EXPECT_EQ(fixture.read(kChannel0 + 0x80, kSecurePrivileged).value, 0x3Cu);
}

TEST(UvoDmacChannel, BuildConfigurationFromTheParameters) {
    const struct {
        loom::Params params;
        uint32_t config0, config1;
    } cases[] = {
        {{}, 0x3C9F0001, 0x80FFF},
        {{{"ADDR_WIDTH", "64"}, {"DATA_WIDTH", "128"}}, 0x3D3F0001, 0x80FFF},
        {{{"CH_EXT_FEAT_EN", "0"}, {"NUM_TRIGGER_IN", "0"}, {"GPO_WIDTH", "16"}}, 0x3C9F0001, 0x800FD1},
    };
    for (const auto& c : cases) {
        DmacFixture fixture(c.params);
        fixture.start();
        for (uint64_t channel : {0, 1}) {
            EXPECT_EQ(fixture.read(kChannel0 + 0x100 * channel + 0xF8, kSecurePrivileged).value, c.config0);
            EXPECT_EQ(fixture.read(kChannel0 + 0x100 * channel + 0xFC, kSecurePrivileged).value, c.config1);
        }
    }
}

TEST(UvoDmacChannel, SelectionWordsAreMasked) {
    const struct {
        const char* channels;
        const char* gpoWidth;
        uint32_t channelSelect, gpoSelect;
    } cases[] = {
        {"1", "1", 0x1, 0x1},
        {"6", "3", 0x5, 0x7},
        {"16", "16", 0xF, 0xFFFF},
    };
    for (const auto& c : cases) {
        DmacFixture fixture(loom::Params{{"NUM_CHANNELS", c.channels}, {"GPO_WIDTH", c.gpoWidth}});
        fixture.start();
        UvoDmacChannel& channel = fixture.dmac->channel(0);
        channel.setChannelSelect(true, 0xFFFFFFFF);
        channel.setGpoSelect(false, 0xFFFFFFFF);
        EXPECT_EQ(channel.channelSelect(true), c.channelSelect);
        EXPECT_EQ(channel.channelSelect(false), 0u);
        // Without HAS_GPOSEL the selection reads 0.
        EXPECT_EQ(channel.gpoSelect(false), 0u);
        channel.setTriggerMask(true, false, 0x4);
        EXPECT_EQ(channel.triggerMask(true, false), 0x4u);
        EXPECT_TRUE(channel.triggerMasked(false, 2));
        EXPECT_FALSE(channel.triggerMasked(true, 2));
    }
}

}  // namespace
