// The CH_CMD write and the checks a command start makes, on the fake
// scheduler: no fiber runs, so a started command stays enabled.
#include <gtest/gtest.h>

#include <string>

#include "tests/dma/controller/dmac_probes.h"

namespace dmac_commands_test {
namespace {

using dmac_test::DmacFixture;
using dmac_test::kSecurePrivileged;

constexpr uint64_t kChannel0 = 0x1000;
constexpr uint64_t kCmd = kChannel0 + 0x00, kStatus = kChannel0 + 0x04, kCtrl = kChannel0 + 0x0C,
                   kXSize = kChannel0 + 0x20, kSrcTrigInCfg = kChannel0 + 0x4C, kLinkAddr = kChannel0 + 0x78,
                   kErrInfo = kChannel0 + 0x90;
constexpr uint32_t kStatErr = 1u << 17;
constexpr uint32_t kCfgErr = 1u << 1, kSrcTrigInSelErr = 1u << 2, kRegValErr = 1u << 25,
                   kCfgConflErr = 1u << 26;
constexpr uint32_t kUseSrcTrigIn = 1u << 25;

struct StartCase {
    const char* label;
    uint32_t control;
    uint32_t sourceTriggerConfig;
    uint32_t linkAddress;
    bool enabled;
    uint32_t errorInfo;
};

TEST(UvoDmacCommands, CommandStartChecks) {
    const StartCase cases[] = {
        {"a copy starts", 2 | 1u << 9, 0, 0, true, 0},
        {"XTYPE 0 without a link does not start", 2, 0, 0, false, 0},
        {"XTYPE 0 with a link starts", 2, 0, 0x801, true, 0},
        {"8-byte units on a 32-bit bus", 3 | 1u << 9, 0, 0, false, kCfgErr | kRegValErr},
        {"DMA flow with an internal trigger", 2 | 1u << 9 | kUseSrcTrigIn, 2u << 10 | 3u << 8, 0, false,
         kCfgErr | kCfgConflErr},
        {"flow control with a wrapping source", 2 | 2u << 9 | kUseSrcTrigIn, 2u << 10, 0, false,
         kCfgErr | kCfgConflErr},
        {"a hardware input beyond the trigger inputs", 2 | 1u << 9 | kUseSrcTrigIn, 2u << 8 | 5, 0, false,
         kSrcTrigInSelErr},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.label);
        DmacFixture fixture;
        fixture.start();
        fixture.write(kCtrl, c.control, kSecurePrivileged);
        fixture.write(kXSize, 4 | 4u << 16, kSecurePrivileged);
        fixture.write(kSrcTrigInCfg, c.sourceTriggerConfig, kSecurePrivileged);
        fixture.write(kLinkAddr, c.linkAddress, kSecurePrivileged);
        fixture.write(kCmd, 1, kSecurePrivileged);
        EXPECT_EQ(fixture.read(kCmd, kSecurePrivileged).value & 1u, c.enabled ? 1u : 0u);
        EXPECT_EQ(fixture.read(kErrInfo, kSecurePrivileged).value, c.errorInfo);
        EXPECT_EQ((fixture.read(kStatus, kSecurePrivileged).value & kStatErr) != 0, c.errorInfo != 0);
    }
}

// Set-only bits keep a 1, the software trigger types take the written value
// unless their request is pending, and only rising bits are commands.
TEST(UvoDmacCommands, CommandWriteMergesBits) {
    DmacFixture fixture;
    fixture.start();
    auto command = [&] { return fixture.read(kCmd, kSecurePrivileged).value; };
    fixture.write(kCtrl, 2 | 1u << 9 | kUseSrcTrigIn, kSecurePrivileged);
    fixture.write(kXSize, 4 | 4u << 16, kSecurePrivileged);
    fixture.write(kCmd, 1, kSecurePrivileged);
    fixture.write(kCmd, 0, kSecurePrivileged);
    EXPECT_EQ(command(), 1u);
    // A request while the source waits is served: its bit is cleared.
    fixture.write(kCmd, 1u << 16 | 2u << 17, kSecurePrivileged);
    EXPECT_EQ(command(), 1u | 2u << 17);
    // Without a pending request the type takes the written value.
    fixture.write(kCmd, 1u << 17, kSecurePrivileged);
    EXPECT_EQ(command(), 1u | 1u << 17);
    // Bits outside the command mask keep their value.
    fixture.write(kCmd, 0xFFFFFFFFu & ~0x3Fu & ~(1u << 16 | 1u << 20 | 1u << 24), kSecurePrivileged);
    EXPECT_EQ(command(), 1u | 3u << 17 | 3u << 21);
}

}  // namespace
}  // namespace dmac_commands_test
