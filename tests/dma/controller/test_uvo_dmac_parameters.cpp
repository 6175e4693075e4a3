// Reading the controller's parameter map into its configuration record, and
// the configuration dump.
#include <gtest/gtest.h>

#include <sstream>

#include "dma/controller/uvo_dmac_config.h"
#include "tests/dma/controller/dmac_fixture.h"

namespace {

// Covers the step from a map of text to typed settings, and the dump that prints the map itself.
// Reading gives three results: the configuration the controller works with, the counts as they
// were given, and whether the device is disabled. Missing keys take fixed values, which for
// CH_GPO_EN and CH_STREAM_EN differ from the defaults in the factory's listing. Counts are held to
// the table sizes in the configuration only, so the given value stays available. The dump works on
// the text, before any conversion, and the controller prints it only when DUMP_CONFIG is set.
TEST(UvoDmacParameters, AnEmptyMapGivesTheWhenAbsentValues) {
    const UvoDmacParameters p = readUvoDmacParameters({});
    const UvoDmacConfig& c = p.config;
    EXPECT_FALSE(p.disabled);
    EXPECT_FALSE(c.DUMP_CONFIG);
    EXPECT_EQ(c.ADDR_WIDTH, 32u);
    EXPECT_EQ(c.DATA_WIDTH, 32u);
    EXPECT_EQ(c.CHID_WIDTH, 0u);
    EXPECT_EQ(c.GPO_WIDTH, 1u);
    EXPECT_FALSE(c.CH_GPO_EN);
    EXPECT_EQ(c.CH_GPO_MASK, 0u);
    EXPECT_FALSE(c.CH_STREAM_EN);
    EXPECT_EQ(c.CH_STREAM_MASK, 0u);
    for (uint32_t depth : c.FIFO_DEPTH) EXPECT_EQ(depth, 2u);
    EXPECT_TRUE(c.CH_EXT_FEAT_EN);
    EXPECT_EQ(c.NUM_CHANNELS, 2u);
    EXPECT_EQ(c.NUM_TRIGGER_IN, 2u);
    EXPECT_EQ(c.NUM_TRIGGER_OUT, 2u);
    EXPECT_FALSE(c.AXI5_M1_PRESENT);
    EXPECT_TRUE(c.SECEXT_PRESENT);
    EXPECT_EQ(c.AXI5_M1_ADDRESS_RANGES, "");
    EXPECT_TRUE(c.HAS_WRAP && c.HAS_2D && c.HAS_TMPLT);
    // The fixed flags.
    EXPECT_FALSE(c.HAS_VCH || c.HAS_STREAMSEL || c.HAS_GPOSEL || c.HAS_CHCTRL_MASK);
    EXPECT_TRUE(c.HAS_TRIG && c.HAS_TRIGSEL && c.HAS_XSIZEHI && c.HAS_STREAM && c.HAS_WRKREG && c.HAS_AUTO &&
                c.HAS_CMDLINK && c.HAS_RET);
    EXPECT_EQ(c.STREAMCFG_WIDTH, 0u);
}

// The rule is a short list of false texts, with case ignored; other text such as "yes" or "2"
// reads as true.
TEST(UvoDmacParameters, BoolsReadFalseOnlyForFalseZeroAndEmptyText) {
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"1", true}, {"0", false},  {"false", false}, {"FaLsE", false},
                 {"", false}, {"yes", true}, {"2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both listed as integers, both read as bools.
        const UvoDmacParameters p = readUvoDmacParameters({{"CH_GPO_EN", c.text}, {"CH_STREAM_EN", c.text}});
        EXPECT_EQ(p.config.CH_GPO_EN, c.value);
        EXPECT_EQ(p.config.CH_STREAM_EN, c.value);
    }
}

// The prefix picks the base: "0x40" is 4 * 16 = 64, and the leading zero makes "0100" octal, 1 *
// 64 = 64. A decimal value padded with a zero would therefore change its meaning.
TEST(UvoDmacParameters, IntegersReadUnsignedWithBasePrefixesAndTrueAsOne) {
    const struct {
        const char* text;
        uint32_t value;
    } cases[] = {{"64", 64}, {"0x40", 64}, {"0100", 64}, {"true", 1}, {"TRUE", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readUvoDmacParameters({{"ADDR_WIDTH", c.text}}).config.ADDR_WIDTH, c.value);
    }
}

// The three flags have no parameters of their own here; one switch drives them together.
TEST(UvoDmacParameters, ExtendedFeaturesOffClearsWrap2dAndTemplates) {
    const UvoDmacConfig c = readUvoDmacParameters({{"CH_EXT_FEAT_EN", "0"}}).config;
    EXPECT_FALSE(c.CH_EXT_FEAT_EN);
    EXPECT_FALSE(c.HAS_WRAP);
    EXPECT_FALSE(c.HAS_2D);
    EXPECT_FALSE(c.HAS_TMPLT);
}

TEST(UvoDmacParameters, EachChannelReadsItsOwnFifoDepthAndTheRangesAsText) {
    const UvoDmacParameters p =
        readUvoDmacParameters({{"CH_0_FIFO_DEPTH", "3"},
                               {"CH_12_FIFO_DEPTH", "64"},
                               {"CH_15_FIFO_DEPTH", "1"},
                               {"AXI5_M1_ADDRESS_RANGES", "[{\"begin\":0, \"size\":16}]"},
                               {"DISABLE_DEVICE", "true"}});
    EXPECT_EQ(p.config.FIFO_DEPTH[0], 3u);
    // Channel 1 is not in the map and keeps 2, although CH_12 and CH_15 begin with the same digit:
    // the whole key has to match.
    EXPECT_EQ(p.config.FIFO_DEPTH[1], 2u);
    EXPECT_EQ(p.config.FIFO_DEPTH[12], 64u);
    EXPECT_EQ(p.config.FIFO_DEPTH[15], 1u);
    // The ranges come through character for character; reading the parameters does not interpret
    // them.
    EXPECT_EQ(p.config.AXI5_M1_ADDRESS_RANGES, "[{\"begin\":0, \"size\":16}]");
    EXPECT_TRUE(p.disabled);
}

// The limits are 1 to 16 channels and 0 to 32 triggers. So 17 channels become 16 and 0 becomes 1,
// while 0 triggers stay 0; "0x100" is 256 and is held at 16.
TEST(UvoDmacParameters, CountsBeyondTheTablesAreHeldInRangeAndKeptAsGiven) {
    const struct {
        const char* channels;
        const char* triggers;
        uint32_t heldChannels;
        uint32_t heldTriggers;
    } cases[] = {{"16", "32", 16, 32}, {"17", "33", 16, 32}, {"0", "0", 1, 0}, {"0x100", "4096", 16, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        const UvoDmacParameters p = readUvoDmacParameters(
            {{"NUM_CHANNELS", c.channels}, {"NUM_TRIGGER_IN", c.triggers}, {"NUM_TRIGGER_OUT", c.triggers}});
        EXPECT_EQ(p.config.NUM_CHANNELS, c.heldChannels);
        EXPECT_EQ(p.config.NUM_TRIGGER_IN, c.heldTriggers);
        EXPECT_EQ(p.config.NUM_TRIGGER_OUT, c.heldTriggers);
        // Base 0 makes stoul follow the prefix, as the reader does, so "0x100" is expected as 256
        // and not as the held 16.
        EXPECT_EQ(p.given.NUM_CHANNELS, std::stoul(c.channels, nullptr, 0));
        EXPECT_EQ(p.given.NUM_TRIGGER_IN, std::stoul(c.triggers, nullptr, 0));
        EXPECT_EQ(p.given.NUM_TRIGGER_OUT, std::stoul(c.triggers, nullptr, 0));
    }
}

// The entries are passed out of order and come back sorted by name. "0x20" is neither converted
// nor held in range, and an empty value still gets its line, with the space after the colon.
TEST(UvoDmacConfigurationDump, ListsTheMapAsGivenInNameOrder) {
    std::ostringstream out;
    printUvoDmacConfiguration(out, "dmac",
                              {{"NUM_CHANNELS", "0x20"}, {"DUMP_CONFIG", "1"}, {"CH_GPO_EN", ""}});
    EXPECT_EQ(out.str(),
              "INFO\n"
              "-----------------------------------\n"
              "dmac Configuration\n"
              "-----------------------------------\n"
              "CH_GPO_EN: \n"
              "DUMP_CONFIG: 1\n"
              "NUM_CHANNELS: 0x20\n"
              "-----------------------------------\n");
}

TEST(UvoDmacConfigurationDump, TheControllerPrintsItOnStandardOutputOnlyWhenAsked) {
    testing::internal::CaptureStdout();
    { dmac_test::DmacFixture quiet(loom::Params{{"DUMP_CONFIG", "0"}}); }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Reading the captured text ended the first capture, so the second controller needs a new one.
    testing::internal::CaptureStdout();
    { dmac_test::DmacFixture dumping(loom::Params{{"DUMP_CONFIG", "1"}}); }
    // Only the parameter that was passed is listed; values filled in for missing keys do not
    // appear.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "INFO\n"
              "-----------------------------------\n"
              "dmac Configuration\n"
              "-----------------------------------\n"
              "DUMP_CONFIG: 1\n"
              "-----------------------------------\n");
}

}  // namespace
