// The channel's checks and resets: request attributes, the stop test, the
// bus result check, the GPO value, the register reset of a clear and the
// controller resets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_status_unit.h"
#include "tests/dma/controller/dmac_lines.h"
#include "tests/dma/controller/dmac_probes.h"

namespace {

using dma_test::DmacProbes;
using dma_test::LineProbe;
using dma_test::ValueProbe;
using dmac_test::DmacFixture;
using dmac_test::kNonSecurePrivileged;
using dmac_test::kSecurePrivileged;
using ns_uvo_dmac::ChannelBusRequest;
using ns_uvo_dmac::thread_state_t;
using ns_uvo_dmac::UvoDmacChannel;

constexpr uint64_t kFirstChannel = 0x1000;

enum class Side { Source, Destination, Link };

// A transfer configuration: MEMATTRLO, MEMATTRHI, SHAREATTR, NONSECATTR, PRIVATTR.
constexpr uint32_t transferConfig(uint32_t lo, uint32_t hi, uint32_t share = 0, bool nonSecure = false,
                                  bool privileged = false) {
    return lo | hi << 4 | share << 8 | uint32_t{nonSecure} << 10 | uint32_t{privileged} << 11;
}

struct AttributeCase {
    const char* label;
    bool securityExtension;
    bool nonSecureChannel;
    bool privilegedChannel;
    Side side;
    // Prepared first, when not 0, so that the case starts from its word.
    uint32_t before;
    uint32_t config;
    uint32_t word;
    bool secure;
    bool privileged;
};

const AttributeCase kAttributeCases[] = {
    {"device nGnRnE", true, false, false, Side::Source, 0, transferConfig(0, 0), 0x0, true, false},
    {"device with LO 8 sets bit 13", true, false, false, Side::Source, 0, transferConfig(8, 0), 0x2003, true,
     false},
    {"device with LO 1 leaves the low bits", true, false, false, Side::Source, transferConfig(8, 0),
     transferConfig(1, 0), 0x2003, true, false},
    {"LO 8 HI 15, read", true, false, false, Side::Source, 0, transferConfig(8, 15), 0xFB, true, false},
    {"LO 8 HI 15, write", true, false, false, Side::Destination, 0, transferConfig(8, 15), 0xF7, true, false},
    {"bit 15 cleared by LO 8", true, false, false, Side::Source, transferConfig(1, 1), transferConfig(8, 15),
     0xFB, true, false},
    {"LO 4 HI 4 is inner shareable", true, false, false, Side::Source, 0, transferConfig(4, 4), 0x233, true,
     false},
    {"LO 1 HI 1", true, false, false, Side::Source, 0, transferConfig(1, 1), 0x180AA, true, false},
    {"LO 7 HI 7", true, false, false, Side::Destination, 0, transferConfig(7, 7), 0x180FF, true, false},
    {"LO 12 HI 12, write", true, false, false, Side::Destination, 0, transferConfig(12, 12), 0x66, true,
     false},
    {"SHAREATTR 2", true, false, false, Side::Source, 0, transferConfig(0, 0, 2), 0x200, true, false},
    {"SHAREATTR 3", true, false, false, Side::Destination, 0, transferConfig(0, 0, 3), 0x100, true, false},
    {"without the extension", false, false, false, Side::Source, 0, transferConfig(0, 0), 0x800, false,
     false},
    {"secure channel, DESNONSECATTR", true, false, false, Side::Destination, 0, transferConfig(0, 0, 0, true),
     0x800, false, false},
    {"non-secure channel", true, true, false, Side::Destination, 0, transferConfig(0, 0), 0x800, false,
     false},
    {"PRIVATTR of a privileged channel", true, false, true, Side::Source, 0,
     transferConfig(0, 0, 0, false, true), 0x400, true, true},
    {"PRIVATTR of an unprivileged channel", true, false, false, Side::Source, 0,
     transferConfig(0, 0, 0, false, true), 0x0, true, false},
    {"privileged channel without PRIVATTR", true, false, true, Side::Source, 0, transferConfig(0, 0), 0x0,
     true, false},
    {"link of a secure privileged channel", true, false, true, Side::Link, 0, transferConfig(8, 15, 2), 0x6FB,
     true, true},
    {"link of a non-secure channel", true, true, false, Side::Link, 0, transferConfig(0, 0), 0x800, false,
     false},
};

void prepare(UvoDmacChannel& channel, uvo_dmac& dmac, Side side, uint32_t config) {
    if (side == Side::Link) {
        dmac.DMACH0_CH_LINKATTR.value = config & 0x3FF;
        channel.prepareLinkAttributes();
        return;
    }
    (side == Side::Source ? dmac.DMACH0_CH_SRCTRANSCFG.value : dmac.DMACH0_CH_DESTRANSCFG.value) = config;
    channel.prepareTransferAttributes();
}

TEST(UvoDmacChannelChecks, RequestAttributes) {
    for (const AttributeCase& c : kAttributeCases) {
        SCOPED_TRACE(c.label);
        DmacFixture fixture(loom::Params{{"SECEXT_PRESENT", c.securityExtension ? "1" : "0"}});
        fixture.start();
        uvo_dmac& dmac = *fixture.dmac;
        UvoDmacChannel& channel = dmac.channel(0);
        dmac.DMASECCFG_SCFG_CHSEC0.value = c.nonSecureChannel ? 1 : 0;
        if (c.privilegedChannel) channel.setChannelIdentity(0x5, true, true);
        dmac.DMACH0_CH_CTRL.value = 0x9u << 4;
        if (c.before != 0) prepare(channel, dmac, c.side, c.before);
        prepare(channel, dmac, c.side, c.config);
        const ChannelBusRequest& request = c.side == Side::Source        ? channel.sourceRequest()
                                           : c.side == Side::Destination ? channel.destinationRequest()
                                                                         : channel.linkRequest();
        EXPECT_EQ(request.attributes.word, c.word) << std::hex << request.attributes.word;
        EXPECT_EQ(request.attributes.secure, c.secure);
        EXPECT_EQ(request.attributes.privileged, c.privileged);
        EXPECT_EQ(request.attributes.channelId, c.privilegedChannel ? 5u : 0u);
        EXPECT_EQ(request.attributes.memAttrLo, c.config & 0xF);
        EXPECT_EQ(request.attributes.memAttrHi, (c.config >> 4) & 0xF);
        EXPECT_EQ(request.priority, 9u);
    }
}

TEST(UvoDmacChannelChecks, StopTestOneConditionAtATime) {
    const struct {
        const char* label;
        std::function<void(uvo_dmac&)> setup;
        bool stop;
    } cases[] = {
        {"nothing", [](uvo_dmac&) {}, false},
        {"a disabled channel", [](uvo_dmac& d) { d.channel(0).setEnabled(false); }, true},
        {"PAUSECMD", [](uvo_dmac& d) { d.DMACH0_CH_CMD.value = 1u << 4; }, true},
        {"DONEPAUSEEN alone", [](uvo_dmac& d) { d.DMACH0_CH_CTRL.value = 1u << 24; }, false},
        {"STAT_DONE alone", [](uvo_dmac& d) { d.DMACH0_CH_STATUS.value = 1u << 16; }, false},
        {"DONEPAUSEEN and STAT_DONE",
         [](uvo_dmac& d) {
             d.DMACH0_CH_CTRL.value = 1u << 24;
             d.DMACH0_CH_STATUS.value = 1u << 16;
         },
         true},
        {"STOPCMD", [](uvo_dmac& d) { d.DMACH0_CH_CMD.value = 1u << 3; }, true},
        {"ALLCHSTOP of the channel's world", [](uvo_dmac& d) { d.DMASECCTRL_SEC_CTRL.value = 1u << 8; },
         true},
        {"ALLCHSTOP of the other world", [](uvo_dmac& d) { d.DMANSECCTRL_NSEC_CTRL.value = 1u << 8; }, false},
        {"ALLCHPAUSE", [](uvo_dmac& d) { d.DMASECCTRL_SEC_CTRL.value = 1u << 9; }, true},
        {"a controller reset since the start", [](uvo_dmac& d) { d.channel(0).resetOnControllerReset(); },
         true},
        {"a bus error waiting for its report",
         [](uvo_dmac& d) {
             d.channel(0).setSideState(true, thread_state_t::RUNNING);
             d.channel(0).busResultCheck(false, false);
         },
         true},
        {"STAT_ERR", [](uvo_dmac& d) { d.DMACH0_CH_STATUS.value = 1u << 17; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DmacFixture fixture;
        fixture.start();
        fixture.dmac->channel(0).setEnabled(true);
        c.setup(*fixture.dmac);
        EXPECT_EQ(fixture.dmac->channel(0).stopTest(), c.stop);
    }
}

TEST(UvoDmacChannelChecks, BusResults) {
    struct Case {
        const char* label;
        bool isSource;
        bool ok;
        thread_state_t other;
        bool interrupted;
        bool answer, enabled;
        uint32_t errorInfo, status;
    };
    const Case cases[] = {
        {"success", true, true, thread_state_t::RUNNING, false, true, true, 0, 0},
        {"success after a reset", true, true, thread_state_t::RUNNING, true, false, false, 0, 0},
        {"source error, destination idle", true, false, thread_state_t::WAIT_FOR_TRIGGER, false, false, false,
         0x10001, 1u << 17},
        {"destination error, source idle", false, false, thread_state_t::WAIT_FOR_START, false, false, false,
         0x20001, 1u << 17},
        {"source error, destination busy", true, false, thread_state_t::WAIT_FOR_NEXT_TRANS, false, false,
         true, 0x1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DmacFixture fixture;
        fixture.start();
        uvo_dmac& dmac = *fixture.dmac;
        UvoDmacChannel& channel = dmac.channel(0);
        channel.setEnabled(true);
        channel.setSideState(c.isSource, thread_state_t::RUNNING);
        channel.setSideState(!c.isSource, c.other);
        // The reset leaves the channel disabled; the command started before it runs on.
        if (c.interrupted) {
            channel.resetOnControllerReset();
            channel.setSideState(c.isSource, thread_state_t::RUNNING);
        }
        EXPECT_EQ(channel.busResultCheck(c.isSource, c.ok), c.answer);
        EXPECT_EQ(channel.isEnabled(), c.enabled);
        EXPECT_EQ(dmac.DMACH0_CH_ERRINFO.value, c.errorInfo);
        EXPECT_EQ(dmac.DMACH0_CH_STATUS.value & (1u << 17), c.status);
        const thread_state_t own = c.isSource ? channel.sourceState() : channel.destinationState();
        EXPECT_EQ(own, c.answer ? thread_state_t::RUNNING : thread_state_t::WAIT_FOR_START);
    }
}

// The failed side's error waits, stopping the other side at its boundary,
// until the transfer state is reset.
TEST(UvoDmacChannelChecks, ABusErrorWhileTheOtherSideWorksStaysPending) {
    DmacFixture fixture;
    fixture.start();
    UvoDmacChannel& channel = fixture.dmac->channel(0);
    channel.setEnabled(true);
    channel.setSideState(true, thread_state_t::RUNNING);
    channel.setSideState(false, thread_state_t::RUNNING);
    EXPECT_FALSE(channel.stopTest());
    channel.busResultCheck(false, false);
    EXPECT_EQ(channel.pendingBusError(), std::optional<bool>(false));
    EXPECT_TRUE(channel.stopTest());
    channel.resetTransferState();
    EXPECT_EQ(channel.pendingBusError(), std::nullopt);
    channel.setEnabled(true);
    EXPECT_FALSE(channel.stopTest());
}

TEST(UvoDmacChannelChecks, GpoDrivesTheLowGpoWidthBits) {
    const struct {
        const char* label;
        const char* width;
        const char* mask;
        bool useGpo;
        std::vector<uint32_t> driven;
    } cases[] = {
        {"one bit", "1", "0x1", true, {0x1}},    {"four bits", "4", "0x1", true, {0xF}},
        {"32 bits", "32", "0x1", true, {0x0F}},  {"channel without GPO", "4", "0x2", true, {}},
        {"USEGPO clear", "4", "0x1", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DmacFixture fixture(loom::Params{{"GPO_WIDTH", c.width}, {"CH_GPO_MASK", c.mask}});
        fixture.start();
        uvo_dmac& dmac = *fixture.dmac;
        ValueProbe gpo(dmac.gpo_ch[0]);
        dmac.DMACH0_CH_GPOEN0.value = 0xFF;
        dmac.DMACH0_CH_GPOVAL0.value = 0x0F;
        dmac.DMACH0_CH_CTRL.value = c.useGpo ? 1u << 28 : 0;
        dmac.channel(0).driveGpo();
        EXPECT_EQ(gpo.values, c.driven);
        EXPECT_EQ(fixture.read(kFirstChannel + 0x80, kSecurePrivileged).value,
                  c.driven.empty() ? 0 : c.driven[0]);
    }
}

TEST(UvoDmacChannelChecks, ClearResetsTheCommandRegistersAndLocksTheUserRegisters) {
    DmacFixture fixture;
    fixture.start();
    uvo_dmac& dmac = *fixture.dmac;
    dmac.DMACH0_CH_SRCADDRHI.value = 0x11;
    dmac.DMACH0_CH_LINKADDRHI.value = 0x22;
    dmac.DMACH0_CH_SRCADDR.value = 0x33;
    dmac.DMACH0_CH_CTRL.value = 0;
    dmac.DMACH0_CH_USER0.value = 0x44;
    dmac.DMACH0_CH_STATUS.value = 0x10001;
    dmac.DMACH0_CH_ERRINFO.value = 0x2;
    dmac.channel(0).resetChannelRegisters();
    EXPECT_EQ(dmac.DMACH0_CH_SRCADDRHI.value, 0x11u);
    EXPECT_EQ(dmac.DMACH0_CH_LINKADDRHI.value, 0x22u);
    EXPECT_EQ(dmac.DMACH0_CH_SRCADDR.value, 0u);
    EXPECT_EQ(dmac.DMACH0_CH_CTRL.value, 0x200200u);
    EXPECT_EQ(dmac.DMACH0_CH_STATUS.value, 0x10001u);
    EXPECT_EQ(dmac.DMACH0_CH_ERRINFO.value, 0x2u);
    EXPECT_EQ(dmac.DMACH0_CH_USER0.value, 0u);
    fixture.write(kFirstChannel + 0xE8, 0x55, kSecurePrivileged);
    EXPECT_EQ(dmac.DMACH0_CH_USER0.value, 0u);
    // A clear also resets command, status and error information.
    dmac.channel(0).clearChannel();
    EXPECT_EQ(dmac.DMACH0_CH_STATUS.value, 0u);
    EXPECT_EQ(dmac.DMACH0_CH_ERRINFO.value, 0u);
}

// ch_err, ch_stopped and ch_paused show STAT_ERR, STAT_STOPPED and
// STAT_PAUSED: when a clear puts CH_STATUS to 0 they fall with it, and the
// next stop raises ch_stopped again.
TEST(UvoDmacChannelChecks, ClearLowersTheStatusOutputs) {
    DmacFixture fixture;
    fixture.start();
    uvo_dmac& dmac = *fixture.dmac;
    LineProbe err(dmac.ch_err[0]), stopped(dmac.ch_stopped[0]), paused(dmac.ch_paused[0]);
    ns_uvo_dmac::UvoDmacStatusUnit& status = *dmac.statusUnit();
    status.setErr(0, true);
    status.setStopped(0, true);
    status.setPaused(0, true);
    dmac.channel(0).clearChannel();
    EXPECT_EQ(dmac.DMACH0_CH_STATUS.value, 0u);
    EXPECT_EQ(err.levels, (std::vector<bool>{true, false}));
    EXPECT_EQ(stopped.levels, (std::vector<bool>{true, false}));
    EXPECT_EQ(paused.levels, (std::vector<bool>{true, false}));
    status.setStopped(0, true);
    EXPECT_EQ(stopped.levels, (std::vector<bool>{true, false, true}));
    // Only the outputs whose status bit is set are driven.
    dmac.channel(0).clearChannel();
    EXPECT_EQ(stopped.levels, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(err.levels, (std::vector<bool>{true, false}));
    EXPECT_EQ(paused.levels, (std::vector<bool>{true, false}));
}

// After either controller reset the user registers are plain storage again.
TEST(UvoDmacChannelChecks, UserRegistersTakeWritesAgainAfterEachReset) {
    DmacFixture fixture;
    DmacProbes probes(fixture);
    fixture.start();
    for (const char* reset : {"reset", "reset_in"}) {
        SCOPED_TRACE(reset);
        fixture.dmac->channel(1).clearChannel();
        fixture.write(kFirstChannel + 0x100 + 0xF4, 0x66, kSecurePrivileged);
        EXPECT_EQ(fixture.dmac->DMACH1_CH_USER3.value, 0u);
        if (std::string(reset) == "reset") {
            fixture.control.connector.reset(0);
        } else {
            probes.reset.connector.setValue(loom::SignalState::Asserted);
        }
        fixture.write(kFirstChannel + 0x100 + 0xF4, 0x66, kSecurePrivileged);
        EXPECT_EQ(fixture.dmac->DMACH1_CH_USER3.value, 0x66u);
    }
}

TEST(UvoDmacChannelChecks, ViolationLineFallsWithItsStatusOnResetIn) {
    DmacFixture fixture;
    DmacProbes probes(fixture);
    LineProbe line(fixture.dmac->irq_sec_viol_err);
    fixture.start();
    fixture.write(0x040, 0x1, kSecurePrivileged);
    fixture.read(0x10C, kNonSecurePrivileged);
    ASSERT_EQ(line.levels, std::vector<bool>{true});
    probes.reset.connector.setValue(loom::SignalState::Released);
    EXPECT_EQ(fixture.dmac->DMASECCFG_SCFG_INTRSTATUS.value, 0u);
    EXPECT_FALSE(line.levels.back());
}

TEST(UvoDmacChannelChecks, ControllerResetOfAChannel) {
    DmacFixture fixture;
    fixture.start();
    uvo_dmac& dmac = *fixture.dmac;
    UvoDmacChannel& channel = dmac.channel(1);
    LineProbe enabled(dmac.ch_enabled[1]), priv(dmac.ch_priv[1]), nonsec(dmac.ch_nonsec[1]);
    ValueProbe gpo(dmac.gpo_ch[1]);
    channel.setEnabled(true);
    channel.setChannelIdentity(7, true, true);
    channel.setChannelSecurity(false);
    channel.setTriggerMask(false, true, 0x3);
    const uint64_t generation = channel.commandGeneration();
    channel.resetOnControllerReset();
    EXPECT_EQ(channel.commandGeneration(), generation + 1);
    EXPECT_FALSE(channel.isEnabled());
    EXPECT_TRUE(dmac.DMACH1_CH_XSIZE.isSecureOnly());
    EXPECT_FALSE(dmac.DMACH1_CH_XSIZE.isPrivilegedOnly());
    EXPECT_EQ(channel.getChannelIdentity().channelId, 0u);
    EXPECT_EQ(channel.triggerMask(false, true), 0u);
    EXPECT_EQ(enabled.levels, (std::vector<bool>{true, false}));
    EXPECT_EQ(priv.levels, (std::vector<bool>{true, false}));
    EXPECT_EQ(nonsec.levels, (std::vector<bool>{true, false}));
    EXPECT_EQ(gpo.values, std::vector<uint32_t>{0});
    EXPECT_EQ(fixture.read(kFirstChannel + 0x100 + 0x80, kSecurePrivileged).value, 0u);
    // The next start takes the new generation as its own.
    channel.setEnabled(true);
    EXPECT_EQ(channel.enableGeneration(), channel.commandGeneration());
}

TEST(UvoDmacChannelChecks, PopWordTakesBytesIntoTheLowEnd) {
    DmacFixture fixture;
    fixture.start();
    UvoDmacChannel& channel = fixture.dmac->channel(0);
    const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_TRUE(channel.fifo().push(bytes, 5));
    EXPECT_EQ(channel.popWord(3), 0x332211u);
    EXPECT_EQ(channel.popWord(4), 0u);
    EXPECT_EQ(channel.popWord(2), 0x5544u);
}

}  // namespace
