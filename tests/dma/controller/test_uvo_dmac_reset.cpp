/*
 * Brings the controller up through init, the control reset and the reset_in pin, and checks the
 * state, messages and traces that result. Parameters are fixed when the fixture is built, probes
 * are attached next, and boot pins have to be driven before the reset that samples them. Init
 * fills the debug table and trace sources and reports invalid parameters; a reset sets access
 * flags and build configuration and clears channel registers. Messages caught by the probes let
 * the tests go on after a fatal report.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_qedi.h"
#include "opal/builder/opal_instance_builder.h"
#include "opal/events/opal_instance_event.h"
#include "opal/instance/opal_instance.h"
#include "tests/dma/controller/dmac_probes.h"

namespace {

using dma_test::DmacProbes;
using dma_test::Messages;
using dmac_test::DmacFixture;
using Lines = std::vector<std::string>;

// The severity expected as the second half of each captured message pair.
constexpr int kFatal = -2;

// Who may access a register, comparable as a whole so that one expectation covers both limits.
struct Flags {
    bool secureOnly;
    bool privilegedOnly;
    bool operator==(const Flags& other) const {
        return secureOnly == other.secureOnly && privilegedOnly == other.privilegedOnly;
    }
};

Flags flagsAt(uvo_dmac& dmac, uint64_t offset) {
    const ns_uvo_dmac::IRegister* reg = dmac.allRegs.at(offset);
    return {reg->isSecureOnly(), reg->isPrivilegedOnly()};
}

// One register of each group: channel, DMASECCFG, DMASECCTRL, DMANSECCTRL, DMAINFO.
const uint64_t kGroupSamples[] = {0x1F04, 0x040, 0x10C, 0x20C, 0xFB0};

// SECEXT_PRESENT decides the flags, and both ways of resetting must give the same result. The
// channel sample at 0x1F04 belongs to channel 15, so the flags are also set for channels beyond
// the default count of two.
TEST(UvoDmacReset, AccessFlagsAfterBothResets) {
    struct Case {
        const char* secext;
        Flags expected[5];
    };
    // Columns follow kGroupSamples. Without the security extension the secure-only limit goes away
    // everywhere, and only the DMANSECCTRL sample remains privileged.
    const Case cases[] = {
        {"1", {{true, false}, {true, true}, {true, true}, {false, true}, {false, false}}},
        {"0", {{false, false}, {false, false}, {false, false}, {false, true}, {false, false}}},
    };
    for (const Case& c : cases) {
        for (bool viaResetIn : {false, true}) {
            SCOPED_TRACE(std::string("SECEXT_PRESENT ") + c.secext + (viaResetIn ? ", reset_in" : ", reset"));
            DmacFixture fixture(loom::Params{{"SECEXT_PRESENT", c.secext}});
            DmacProbes probes(fixture);
            fixture.control.connector.init();
            if (viaResetIn)
                probes.reset.connector.setValue(loom::SignalState::Asserted);
            else
                fixture.control.connector.reset(0);
            // The offset is added to the failure text because Flags has no printer of its own and
            // would show up as raw bytes.
            for (size_t k = 0; k < std::size(kGroupSamples); ++k)
                EXPECT_EQ(flagsAt(*fixture.dmac, kGroupSamples[k]), c.expected[k])
                    << std::hex << kGroupSamples[k];
        }
    }
}

// Checks how parameters are encoded in the read-only view software gets. Address width is stored
// minus one, so 64 gives 63. Data width is the power of two of its bytes: 128 bits are 16 bytes,
// giving 4. Channel id width and trigger counts are stored unchanged.
TEST(UvoDmacReset, BuildConfigurationFromTheParameters) {
    struct Case {
        loom::Params params;
        uint32_t channels, addrWidth, dataWidth, chidWidth, triggersIn, triggersOut;
        // Expected state of bit 8 in BUILDCFG2; it is false only in the row that turns
        // SECEXT_PRESENT off.
        bool hasSh;
    };
    const Case cases[] = {
        {{}, 2, 31, 2, 0, 2, 2, true},
        {{{"NUM_CHANNELS", "16"}, {"ADDR_WIDTH", "64"}, {"DATA_WIDTH", "128"}, {"CHID_WIDTH", "16"}},
         16,
         63,
         4,
         16,
         2,
         2,
         true},
        {{{"DATA_WIDTH", "64"},
          {"NUM_TRIGGER_IN", "32"},
          {"NUM_TRIGGER_OUT", "0"},
          {"SECEXT_PRESENT", "false"}},
         2,
         31,
         3,
         0,
         32,
         0,
         false},
        // Below 16 bits the width code is 0.
        {{{"DATA_WIDTH", "8"}}, 2, 31, 0, 0, 2, 2, true},
    };
    for (const Case& c : cases) {
        DmacFixture fixture(c.params);
        DmacProbes probes(fixture);  // keeps the validation message of DATA_WIDTH 8
        fixture.start();
        const uvo_dmac& dmac = *fixture.dmac;
        EXPECT_EQ(dmac.DMAINFO_DMA_BUILDCFG0.FRAMETYPE(), 0u);
        EXPECT_EQ(dmac.DMAINFO_DMA_BUILDCFG0.NUM_CHANNELS(), c.channels);
        EXPECT_EQ(dmac.DMAINFO_DMA_BUILDCFG0.ADDR_WIDTH(), c.addrWidth);
        EXPECT_EQ(dmac.DMAINFO_DMA_BUILDCFG0.DATA_WIDTH(), c.dataWidth);
        EXPECT_EQ(dmac.DMAINFO_DMA_BUILDCFG0.CHID_WIDTH(), c.chidWidth);
        // The defaults give 2 | 2 << 9 | 1 << 16 = 0x10402; 32 trigger inputs and no outputs give
        // 0x10020.
        EXPECT_EQ(dmac.DMAINFO_DMA_BUILDCFG1.value, c.triggersIn | c.triggersOut << 9 | 1u << 16);
        EXPECT_EQ(dmac.DMAINFO_DMA_BUILDCFG2.value, (c.hasSh ? 1u << 8 : 0u) | 1u << 9);
    }
}

// A reset with boot enabled loads channel 0's link registers from the boot pins and starts the
// channel. With boot disabled the registers stay 0, but the BootAddress event still fires.
TEST(UvoDmacReset, BootProgramsChannelZeroWhenEnabled) {
    struct Case {
        const char* addrWidth;
        bool enabled;
        uint32_t linkAddr, linkAddrHi, linkAttr;
        Lines trace;
    };
    // Channel 0 starts as a command start does, with the reset CH_CTRL.
    const char* start =
        "CHANNEL_CONFIG CHANNEL=0x0 XTYPE=0x1 YTYPE=0x0 TRANSIZE=0x1 SRCADDR=0x0 SRCXSIZE=0x0 "
        "SRCXADDRINC=0x0 "
        "SRCYSIZE=0x0 SRCYADDRSTRIDE=0x0 DESADDR=0x0 DESXSIZE=0x0 DESXADDRINC=0x0 DESYSIZE=0x0 "
        "DESYADDRSTRIDE=0x0 USESTREAM=0 USEGPO=0 REGRELOADTYPE=0x0 DONETYPE=0x1 DONEPAUSEEN=0 FILLVAL=0x0";
    // The low word 0x89ABCDEF ends up as 0x89ABCDED: bit 1 is cleared and bit 0 is set. The high
    // word is kept only with 64-bit addresses. LINKATTR takes the low eight bits of 0x1A5 and,
    // above them, the low two bits of 6, giving 0x2A5, while the trace shows the pin values in
    // full.
    const Case cases[] = {
        {"32",
         true,
         0x89ABCDED,
         0,
         0x2A5,
         {start, "BootAddress ADDRESS=0x1234567889abcdef IS_ENABLED=1 MEM_ATTR=0x1a5 SHARE_ATTR=0x6"}},
        {"64",
         true,
         0x89ABCDED,
         0x12345678,
         0x2A5,
         {start, "BootAddress ADDRESS=0x1234567889abcdef IS_ENABLED=1 MEM_ATTR=0x1a5 SHARE_ATTR=0x6"}},
        {"64",
         false,
         0,
         0,
         0,
         {"BootAddress ADDRESS=0x1234567889abcdef IS_ENABLED=0 MEM_ATTR=0x1a5 SHARE_ATTR=0x6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.addrWidth) + (c.enabled ? " enabled" : " disabled"));
        DmacFixture fixture(loom::Params{{"ADDR_WIDTH", c.addrWidth}});
        DmacProbes probes(fixture);
        fixture.control.connector.init();
        // The pins are set between init and reset because the reset reads them; values driven
        // later would miss this boot.
        probes.bootEnable.connector.setValue(c.enabled ? loom::SignalState::Asserted
                                                       : loom::SignalState::Released);
        probes.bootAddress.connector.setValue(0x1234567889ABCDEFul);
        probes.bootMemAttr.connector.setValue(0x1A5);
        probes.bootShareAttr.connector.setValue(6);
        // Turned on before the reset, since the events of interest fire inside it.
        probes.traceAll();
        fixture.control.connector.reset(0);
        EXPECT_EQ(probes.dmac.DMACH0_CH_LINKADDR.value, c.linkAddr);
        EXPECT_EQ(probes.dmac.DMACH0_CH_LINKADDRHI.value, c.linkAddrHi);
        EXPECT_EQ(probes.dmac.DMACH0_CH_LINKATTR.value, c.linkAttr);
        // The channels are reset first, their GPO values sent as 0.
        Lines expected{"GPO CHANNEL_INDEX=0x0 GPO_VALUE=0x0", "GPO CHANNEL_INDEX=0x1 GPO_VALUE=0x0"};
        // The boot lines come after the GPO lines, one of which is expected for each of the two
        // default channels.
        expected.insert(expected.end(), c.trace.begin(), c.trace.end());
        EXPECT_EQ(probes.traces.take(), expected);
    }
}

// Every value on reset_in resets, whatever its state.
TEST(UvoDmacReset, ResetInTracesTheStateAndResets) {
    DmacFixture fixture;
    DmacProbes probes(fixture);
    fixture.start();
    // A leftover value, so that the 0 checked below proves the registers were really cleared.
    probes.dmac.DMACH0_CH_DESADDR.value = 7;
    probes.traceAll();
    probes.reset.connector.setValue(loom::SignalState::Released);
    EXPECT_EQ(probes.dmac.DMACH0_CH_DESADDR.value, 0u);
    // Of the outputs only the GPO values go out: no other output has a peer.
    EXPECT_EQ(
        probes.traces.take(),
        (Lines{"RST_N STATUS=0", "GPO CHANNEL_INDEX=0x0 GPO_VALUE=0x0", "GPO CHANNEL_INDEX=0x1 GPO_VALUE=0x0",
               "BootAddress ADDRESS=0x0 IS_ENABLED=0 MEM_ATTR=0x0 SHARE_ATTR=0x0"}));
    probes.reset.connector.setValue(loom::SignalState::Asserted);
    // Only the first line is compared, as the lines that follow a reset were checked above. The
    // earlier take() has emptied the list, so this line belongs to the second signal.
    EXPECT_EQ(probes.traces.take().front(), "RST_N STATUS=1");
}

// Without a clock pin the controller reports a fatal message but still ends up with a usable clock
// object running at 0 Hz, and the reset completes.
TEST(UvoDmacReset, ClockFromClkInOrAConstantZeroHertz) {
    DmacFixture clocked;
    DmacProbes clockedProbes(clocked);
    clocked.start();
    EXPECT_EQ(clocked.dmac->clock()->getFrequency(), DmacFixture::kClockHz);
    EXPECT_TRUE(clockedProbes.messages.empty());

    // The second argument leaves the clock unconnected. The third gives this controller its own
    // name, as the clocked one is still alive.
    DmacFixture unclocked(loom::Params{}, false, "board:unclocked_dmac");
    DmacProbes probes(unclocked);
    unclocked.start();
    probes.dmac.DMACH0_CH_DESADDR.value = 7;
    unclocked.control.connector.reset(0);
    // Asserted, not just expected, because the next line dereferences the pointer.
    ASSERT_NE(probes.dmac.clock(), nullptr);
    EXPECT_EQ(probes.dmac.clock()->getFrequency(), 0.0);
    const std::pair<std::string, int> message{
        probes.dmac.getHierarchicalName() + ": The DMAC requires the clk pin to be connected.\n", kFatal};
    // The report is repeated, not given once: start() and the extra reset together leave two equal
    // messages.
    EXPECT_EQ(probes.messages, (Messages{message, message}));
    // The reset went on.
    EXPECT_EQ(probes.dmac.DMACH0_CH_DESADDR.value, 0u);
}

// With nobody to take the message the framework prints it and stops.
TEST(UvoDmacReset, NoClockWithoutAParentEndsTheProcess) {
    // The statement runs in a child process, and gtest matches the pattern against its stderr
    // only. Stdout is therefore pointed at stderr first, so text printed to either is seen. No
    // DmacProbes is created here, as it would catch the message and keep the process alive.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            DmacFixture fixture(loom::Params{}, false);
            fixture.start();
        },
        "FATAL ERROR: .*: The DMAC requires the clk pin to be connected.");
}

// "init" fills the debug table and registers the trace sources, which are
// event sources of the instance "component." + the controller's path, in
// registration order.
TEST(UvoDmacReset, InitRegistersTheDebugTableAndTheTraceSources) {
    DmacFixture fixture;
    DmacProbes probes(fixture);
    fixture.control.connector.init();
    uvo_dmac::uvo_dmacQEDI& adapter = fixture.dmac->debugAdapter();
    EXPECT_EQ(adapter.registerName(0), "DMASECCFG_SCFG_CHSEC0");
    // The table holds ids 0 to 692; the empty name at 693 is the end mark that a search by name
    // relies on.
    EXPECT_EQ(adapter.registerName(692), "DMACH15_CH_BUILDCFG1");
    EXPECT_EQ(adapter.registerName(693), "");
    EXPECT_EQ(adapter.componentTrace().getNumberOfTraceSources(), uvo_dmacTraceSources::kSourceCount);
    EXPECT_TRUE(probes.messages.empty());

    opal::r0main::OpalInstance* instance = fixture.dmac->debugInstance();
    // Stops the test here if init made no instance, since the following lines dereference it.
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getInstName(), "component.board.dmac");
    const opal::r0main::OpalInstanceEvent& events = *opal::r0main::getBuilder(*instance).getInstanceEvent();
    ASSERT_EQ(events.entryCount(), 47u);
    EXPECT_EQ(events.entry(0).info.name, "RegisterRead");
    EXPECT_EQ(events.entry(1).info.name, "RegisterWrite");
    EXPECT_EQ(events.entry(46).info.name, "2D");
}

// A reset before "init" touches only what exists; a second "init" changes nothing.
TEST(UvoDmacReset, ResetBeforeInitAndASecondInit) {
    DmacFixture fixture;
    DmacProbes probes(fixture);
    probes.reset.connector.setValue(loom::SignalState::Asserted);
    // The build configuration is already filled in by the reset alone, with the default two
    // channels.
    EXPECT_EQ(probes.dmac.DMAINFO_DMA_BUILDCFG0.NUM_CHANNELS(), 2u);
    fixture.control.connector.init();
    fixture.control.connector.init();
    uvo_dmac::uvo_dmacQEDI& adapter = probes.dmac.debugAdapter();
    EXPECT_EQ(adapter.registerName(693), "");
    // The fields are STATUS, OFFSET, SECURE, PRIVILEGED, DATA, UPDATED and REGSTRING. A second
    // init that added them again would give more than 7.
    EXPECT_EQ(probes.dmac.traceSources().registerWrite.getNumberOfFields(), 7u);
    EXPECT_EQ(adapter.componentTrace().getNumberOfTraceSources(), uvo_dmacTraceSources::kSourceCount);
}

// Each expected line follows the controller's hierarchical name.
TEST(UvoDmacReset, ValidationMessages) {
    struct Case {
        loom::Params params;
        std::vector<std::string> lines;
    };
    const char* const kChannelCounts = "{ 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 }";
    const char* const kTriggerCounts =
        "{ 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 }";
    // CH_2_FIFO_DEPTH is just as invalid as CH_1_FIFO_DEPTH, but goes unreported because two
    // channels means channels 0 and 1. Values may be given in hexadecimal and are reported in
    // decimal, so 0x40 appears as 64.
    const Case cases[] = {
        {{{"DATA_WIDTH", "48"}, {"CH_1_FIFO_DEPTH", "3"}, {"NUM_CHANNELS", "2"}, {"CH_2_FIFO_DEPTH", "3"}},
         {": Invalid parameter DATA_WIDTH. Note: valid values are { 32 64 128 } but specified 48\n",
          ": Invalid parameter CH_1_FIFO_DEPTH. Note: valid values are { 1 2 4 8 16 32 64 } but specified "
          "3\n"}},
        {{{"ADDR_WIDTH", "40"},
          {"NUM_CHANNELS", "17"},
          {"NUM_TRIGGER_IN", "33"},
          {"NUM_TRIGGER_OUT", "0x40"}},
         {": Invalid parameter ADDR_WIDTH. Note: valid values are { 32 64 } but specified 40\n",
          std::string(": Invalid parameter NUM_CHANNELS. Note: valid values are ") + kChannelCounts +
              " but specified 17\n",
          std::string(": Invalid parameter NUM_TRIGGER_IN. Note: valid values are ") + kTriggerCounts +
              " but specified 33\n",
          std::string(": Invalid parameter NUM_TRIGGER_OUT. Note: valid values are ") + kTriggerCounts +
              " but specified 64\n"}},
        {{{"NUM_CHANNELS", "0"}},
         {std::string(": Invalid parameter NUM_CHANNELS. Note: valid values are ") + kChannelCounts +
          " but specified 0\n"}},
    };
    for (const Case& c : cases) {
        DmacFixture fixture(c.params);
        DmacProbes probes(fixture);
        // No reset follows, so the parameter checks must not depend on one.
        fixture.control.connector.init();
        std::string message;
        // All faults of a configuration arrive joined in a single message, each line starting with
        // the controller's name. The order of the lines therefore matters.
        for (const std::string& line : c.lines) message += fixture.dmac->getHierarchicalName() + line;
        EXPECT_EQ(probes.messages, (Messages{{message, kFatal}}));
    }
}

// Ranges are given as begin and size but kept with an inclusive end: 4096 + 256 - 1 = 0x10FF. Text
// that is not a list gives one fatal message.
TEST(UvoDmacReset, M1AddressRanges) {
    DmacFixture valid(loom::Params{{"AXI5_M1_ADDRESS_RANGES", R"([{"begin": 4096, "size": 256}])"}});
    DmacProbes validProbes(valid);
    valid.control.connector.init();
    ASSERT_EQ(valid.dmac->m1Ranges().size(), 1u);
    EXPECT_EQ(valid.dmac->m1Ranges()[0].begin, 0x1000u);
    EXPECT_EQ(valid.dmac->m1Ranges()[0].end_incl, 0x10FFu);
    EXPECT_TRUE(validProbes.messages.empty());

    DmacFixture invalid(loom::Params{{"AXI5_M1_ADDRESS_RANGES", "not a list"}}, true, "board:invalid_dmac");
    DmacProbes probes(invalid);
    invalid.control.connector.init();
    const std::string prefix =
        invalid.dmac->getHierarchicalName() + " Invalid parameter value for AXI5_M1_ADDRESS_RANGES ";
    ASSERT_EQ(probes.messages.size(), 1u);
    EXPECT_EQ(probes.messages[0].second, kFatal);
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // prefix.
    EXPECT_EQ(probes.messages[0].first.rfind(prefix, 0), 0u);
    // Some detail must follow the prefix, but its wording is left open.
    EXPECT_GT(probes.messages[0].first.size(), prefix.size());
}

}  // namespace
