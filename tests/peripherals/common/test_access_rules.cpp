/*
 * Runs acceptsAccess over a table of rules, access kinds, addresses and widths, and pins the
 * status number a refused access carries. The rows feed one loop, so covering another combination
 * takes a new row and no new test code. The status is compared with a literal, so a changed
 * constant shows up here.
 */
#include <gtest/gtest.h>

#include "peripherals/common/access_rules.h"

namespace {

using loom::periph::AccessKind;
using loom::periph::AccessRule;

struct RuleCase {
    AccessRule rule;
    AccessKind kind;
    uint64_t address;
    uint32_t width;
    bool accepted;
};

constexpr AccessRule WORD = AccessRule::WordRegister;
constexpr AccessRule FOUR = AccessRule::ExactlyFour;
constexpr AccessRule LANES = AccessRule::WordLanes;
constexpr AccessKind R = AccessKind::Read;
constexpr AccessKind W = AccessKind::Write;

// WORD reads pass at 1, 2 or 4 bytes when naturally aligned (2 bytes at 0x12, not at 0x11), while
// its writes need a whole aligned word. LANES writes may be narrower but must begin at the first
// byte of a word: 2 bytes at 0x14 pass, 2 at 0x12 do not.
const RuleCase RULE_CASES[] = {
    {WORD, R, 0x10, 4, true},   {WORD, R, 0x12, 2, true},   {WORD, R, 0x13, 1, true},
    {WORD, R, 0x11, 2, false},  {WORD, R, 0x12, 4, false},  {WORD, R, 0x10, 8, false},
    {WORD, R, 0x10, 0, false},  {WORD, W, 0x10, 4, true},   {WORD, W, 0x10, 2, false},
    {WORD, W, 0x10, 1, false},  {WORD, W, 0x14, 8, false},  {WORD, W, 0x12, 4, false},
    {FOUR, R, 0x10, 4, true},   {FOUR, R, 0x10, 2, false},  {FOUR, R, 0x10, 1, false},
    {FOUR, R, 0x10, 8, false},  {FOUR, W, 0x10, 4, true},   {FOUR, W, 0x11, 4, false},
    {LANES, R, 0x12, 2, true},  {LANES, R, 0x11, 2, false}, {LANES, R, 0x13, 1, true},
    {LANES, R, 0x10, 8, false}, {LANES, R, 0x10, 3, false}, {LANES, W, 0x10, 1, true},
    {LANES, W, 0x14, 2, true},  {LANES, W, 0x11, 1, false}, {LANES, W, 0x12, 2, false},
    {LANES, W, 0x10, 8, false},
};

TEST(AccessRules, AcceptOnlyTheirWidthsAndAlignments) {
    for (const RuleCase& c : RULE_CASES) {
        EXPECT_EQ(loom::periph::acceptsAccess(c.rule, c.kind, c.address, c.width), c.accepted)
            << "rule " << static_cast<int>(c.rule) << (c.kind == R ? " read" : " write") << " of " << c.width
            << " at 0x" << std::hex << c.address;
    }
}

TEST(AccessRules, RefusalIsCodeTwo) {
    EXPECT_EQ(loom::periph::REFUSED_ACCESS.status, 2u);
}

}  // namespace
