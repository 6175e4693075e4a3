/*
 * Checks that the squash decision removes the exclusive flag from a request and leaves its other
 * flags, its address and its permission for direct access as they were, for reads and writes
 * alike.
 */
#include <gtest/gtest.h>

#include "bus/exclusive/exclusive_squash_decision.h"
#include "tests/bus/exclusive/monitor_fixture.h"

namespace qfx::testing {
namespace {

TEST(ExclusiveSquashDecision, ClearsOnlyTheExclusiveBit) {
    struct Case {
        bool read;
        uint32_t flags;
        bool keepAllowed;
    };
    // The last row has no exclusive flag, so its flags must come through unchanged.
    const Case cases[] = {
        {true, attr::EXCLUSIVE | attr::SECURITY_BIT0 | 0x3, true},
        {false, attr::EXCLUSIVE | attr::DEBUG, false},
        {true, attr::PRIVILEGED, true},
    };
    for (const Case& c : cases) {
        TransactionAttributes attributes;
        attributes.flags = c.flags;
        // The request refers to these attributes, so the change shows in the local variable.
        PlainRemapRequest request(attributes, 0x1234, c.read);
        request.keep_range_allowed = c.keepAllowed;
        EXPECT_EQ(squashExclusiveDecision(request), 0u);
        EXPECT_EQ(attributes.flags, c.flags & ~attr::EXCLUSIVE);
        EXPECT_EQ(request.keep_range, c.keepAllowed);
        EXPECT_TRUE(request.allow_direct_access);
        EXPECT_EQ(request.address, 0x1234u);
    }
}

}  // namespace
}  // namespace qfx::testing
