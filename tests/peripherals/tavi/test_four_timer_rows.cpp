// The four-timer block's register rows: the window's offsets named as the
// dual timer registers they reach, as the block's description places them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peripherals/tavi/four_timer_registers.h"

namespace {

std::vector<std::string> namesAt(const std::vector<uint32_t>& offsets) {
    std::vector<std::string> names;
    for (uint32_t offset : offsets) {
        const loom::RegisterRow* row = ZRK_TQB2_Tessel_Z44_UVO_NMS::kFourTimerRegisterTable.find(offset);
        names.push_back(row ? row->name : "(none)");
    }
    return names;
}

TEST(FourTimerRows, EachDualTimerAtItsShareOfTheWindowAndDualTimer3CutAt0xEF) {
    EXPECT_EQ(namesAt({0x000, 0x044, 0x0A8, 0x0CC, 0x0E8, 0x0EC, 0x01C, 0x0DC}),
              (std::vector<std::string>{"DT0 Timer1Load", "DT1 Timer1Value", "DT2 Timer2Control",
                                        "DT3 Timer1IntClr", "DT3 Timer2Control", "DT3 Timer2IntClr", "(none)",
                                        "(none)"}));
    // 0x0F0 and up are dual timer 0's own offsets: one row says so, and
    // dual timer 3's last three registers have none.
    const loom::RegisterRow* tail = ZRK_TQB2_Tessel_Z44_UVO_NMS::kFourTimerRegisterTable.find(0x0F0);
    ASSERT_NE(tail, nullptr);
    EXPECT_NE(std::string(tail->remark).find("dual timer 0"), std::string::npos);
    EXPECT_EQ(namesAt({0x0F4, 0x0F8}), (std::vector<std::string>{"(none)", "(none)"}));
}

TEST(FourTimerRows, EachRowNamesTheLineItsTimerDrives) {
    // irq_out[n] is dual timer n/2's timer n%2 + 1; timer 2's registers lie
    // 0x20 above timer 1's.
    for (uint32_t n = 0; n < 8; ++n) {
        const uint32_t intClr = 0x40 * (n / 2) + 0x20 * (n % 2) + 0x0C;
        const loom::RegisterRow* row = ZRK_TQB2_Tessel_Z44_UVO_NMS::kFourTimerRegisterTable.find(intClr);
        ASSERT_NE(row, nullptr) << "0x" << std::hex << intClr;
        EXPECT_NE(std::string(row->remark).find("irq_out" + std::to_string(n)), std::string::npos)
            << row->name;
    }
}

TEST(FourTimerRows, NoneIsInTheBlocksOwnDebugView) {
    for (const loom::RegisterRow& row : ZRK_TQB2_Tessel_Z44_UVO_NMS::kFourTimerRegisterTable)
        EXPECT_FALSE(row.inDebugView) << row.name;
}

}  // namespace
