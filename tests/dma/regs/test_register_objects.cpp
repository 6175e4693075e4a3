/*
 * Exercises register objects without a bank: the stored value, reset value, write lock, callbacks
 * and flags. A table drives single reads, writes and resets through the IRegister interface, and
 * separate tests cover what takes several steps. Together they fix the order of a write as
 * callback, then lock, then store, so a write callback gets the value even when the register is
 * locked. A read callback changes the answer but not the stored value, and a reset passes by the
 * lock and both callbacks.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "dma/regs/global_registers.h"

namespace ns_uvo_dmac {
namespace {

using Value = DMASECCFG::SCFG_CHSEC0_t_tmpl_namespace::SCFG_CHSEC0_t_with_accessors;
using Reg = CallbackRegister<Value>;

// With copying and moving ruled out at compile time, a pointer to a register keeps leading to the
// one object that holds the value.
static_assert(!std::is_copy_constructible_v<Reg> && !std::is_copy_assignable_v<Reg>);
static_assert(!std::is_move_constructible_v<Reg> && !std::is_move_assignable_v<Reg>);
static_assert(!std::is_copy_constructible_v<Register<Value>>);
// The tests use both bases: IRegister for virtual calls, Value for the stored value and its field
// accessors.
static_assert(std::is_base_of_v<IRegister, Reg> && std::is_base_of_v<Value, Reg>);

constexpr std::uint32_t kReset = 0x0000ABCD;
// Differs from kReset, so a dropped write and a reset leave different values behind.
constexpr std::uint32_t kBefore = 0x00000055;  // stored before the step

enum class Step { Read, Write, Reset };

// One step on a register that holds kBefore, and what must be seen afterwards.
struct Case {
    const char* what;
    bool locked;
    bool writeCallback;  // records what it gets and stores nothing
    bool readCallback;   // answers the stored value with the high half inverted
    Step step;
    std::uint32_t written;
    std::uint32_t storedAfter;
    // Empty when the write callback must not be called.
    std::optional<std::uint32_t> callbackGot;
};

const Case kCases[] = {
    {"unlocked write stores all 32 bits", false, false, false, Step::Write, 0xFFFFFFFF, 0xFFFFFFFF, {}},
    {"locked write is dropped", true, false, false, Step::Write, 0x12345678, kBefore, {}},
    {"write callback takes the write", false, true, false, Step::Write, 0x77, kBefore, 0x77},
    {"write callback ignores the lock", true, true, false, Step::Write, 0x77, kBefore, 0x77},
    {"read callback leaves the value", false, false, true, Step::Read, 0, kBefore, {}},
    {"reset of a locked register", true, false, false, Step::Reset, 0, kReset, {}},
    {"reset calls no callback", true, true, true, Step::Reset, 0, kReset, {}},
};

class RegisterObjectTest : public ::testing::TestWithParam<Case> {};

TEST_P(RegisterObjectTest, FollowsTheReadWriteAndResetRules) {
    const Case& c = GetParam();
    Reg reg("DMASECCFG_SCFG_CHSEC0", "description", kReset, false, false);
    // Set directly, so that neither a callback nor the lock takes part in the preparation.
    reg.value = kBefore;
    std::vector<std::uint32_t> got;
    if (c.writeCallback) reg.setWriteCallback([&got](std::uint32_t v) { got.push_back(v); });
    if (c.readCallback) reg.setReadCallback([](std::uint32_t v) { return v ^ 0xFFFF0000; });
    reg.setWriteLock(c.locked);

    IRegister& object = reg;
    switch (c.step) {
        case Step::Read:
            // Nothing to do, because the checks below read the register in every case.
            break;
        case Step::Write:
            object.write(c.written);
            break;
        case Step::Reset:
            object.reset();
            break;
    }

    EXPECT_EQ(reg.value, c.storedAfter);
    // With the read callback, a stored 0x00000055 is answered as 0xFFFF0055.
    EXPECT_EQ(object.read(), c.readCallback ? c.storedAfter ^ 0xFFFF0000 : c.storedAfter);
    EXPECT_EQ(reg.value, c.storedAfter) << "a read changed the value";
    // Compares the first value received, if there is one. The line after it rules out a second
    // call, which front() would not show.
    EXPECT_EQ(got.empty() ? std::nullopt : std::optional(got.front()), c.callbackGot);
    EXPECT_LE(got.size(), 1u);
    EXPECT_EQ(reg.isWriteLocked(), c.locked);
    EXPECT_FALSE(object.isSecureOnly() || object.isPrivilegedOnly());
}

INSTANTIATE_TEST_SUITE_P(Cases, RegisterObjectTest, ::testing::ValuesIn(kCases));

TEST(RegisterObject, IsBuiltInItsResetState) {
    Reg reg("DMACH3_CH_CTRL", "Title body", kReset, true, false);
    const IRegister& object = reg;
    EXPECT_EQ(object.read(), kReset);
    EXPECT_EQ(object.getResetValue(), kReset);
    EXPECT_TRUE(object.isSecureOnly());
    EXPECT_FALSE(object.isPrivilegedOnly());
    EXPECT_FALSE(reg.isWriteLocked());

    std::string name = object.getName();
    std::string description = object.getDescription();
    EXPECT_EQ(name, "DMACH3_CH_CTRL");
    EXPECT_EQ(description, "Title body");
    // Changes the local strings to show that the register's own stay as built.
    name[0] = 'X';
    description.clear();
    EXPECT_EQ(object.getName(), "DMACH3_CH_CTRL");
    EXPECT_EQ(object.getDescription(), "Title body");
}

TEST(RegisterObject, EachFlagSetterLeavesTheOtherFlag) {
    Reg reg("r", "", 0, false, true);
    // Starts from secure off and privileged on, so a setter that wrote both flags would show at
    // once.
    reg.setSecureOnly(true);
    EXPECT_TRUE(reg.isSecureOnly());
    EXPECT_TRUE(reg.isPrivilegedOnly());
    reg.setPrivilegedOnly(false);
    EXPECT_TRUE(reg.isSecureOnly());
    EXPECT_FALSE(reg.isPrivilegedOnly());
    reg.setSecureOnly(false);
    EXPECT_FALSE(reg.isSecureOnly());
    EXPECT_FALSE(reg.isPrivilegedOnly());
}

TEST(RegisterObject, DescribeRenamesAndSetsTheResetValueButNotTheValue) {
    Reg reg("", "", 0, true, false);
    // The register is secure-only, yet the write is stored: the object keeps the flag without
    // applying it to a direct write.
    reg.write(kBefore);
    reg.describe("DMASECCFG_SCFG_CHSEC0", "description", kReset);
    EXPECT_EQ(reg.getName(), "DMASECCFG_SCFG_CHSEC0");
    EXPECT_EQ(reg.getDescription(), "description");
    EXPECT_EQ(reg.getResetValue(), kReset);
    EXPECT_EQ(reg.read(), kBefore) << "naming leaves the stored value";
    EXPECT_TRUE(reg.isSecureOnly() && !reg.isPrivilegedOnly()) << "and the flags";
    // The new reset value takes effect here, turning 0x55 into 0xABCD.
    reg.reset();
    EXPECT_EQ(reg.read(), kReset);
}

TEST(RegisterObject, PlainRegisterStoresEveryWrite) {
    Register<Value> reg("r", "", kReset, false, false);
    reg.write(0xCAFEF00D);
    EXPECT_EQ(reg.read(), 0xCAFEF00Du);
    reg.reset();
    EXPECT_EQ(reg.read(), kReset);
}

TEST(RegisterObject, ReplacedAndEmptyCallbacks) {
    Reg reg("r", "", 0, false, false);
    int first = 0, second = 0;
    reg.setWriteCallback([&first](std::uint32_t) { ++first; });
    // Replaces the first callback instead of joining it, so one write raises second and leaves
    // first at 0.
    reg.setWriteCallback([&second](std::uint32_t) { ++second; });
    reg.setReadCallback([](std::uint32_t) { return 1u; });
    reg.write(5);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The 1 comes from the read callback; the write callback took the 5, so the stored value is
    // still 0.
    EXPECT_EQ(reg.read(), 1u);

    // An empty function counts as no callback, so the next write is stored and read back as it is.
    reg.setWriteCallback(WriteCallback{});
    reg.setReadCallback(ReadCallback{});
    reg.write(5);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(reg.read(), 5u);
    // With no write callback left the lock applies again, and the 6 is dropped.
    reg.setWriteLock(true);
    reg.write(6);
    EXPECT_EQ(reg.read(), 5u);
}

// The engine's security blocks bind a member function and their world.
struct SecurityBlock {
    void onCtrlWrite(std::uint32_t value, bool secure) { calls.push_back({value, secure}); }
    std::uint32_t onStatusValRead(std::uint32_t, bool secure) { return secure ? 1 : 2; }
    std::vector<std::pair<std::uint32_t, bool>> calls;
};

TEST(RegisterObject, CallbacksBindAMemberAndAValue) {
    SecurityBlock block;
    Reg secure("s", "", 0, false, false), nonSecure("n", "", 0, false, false);
    // The bound value arrives as the member function's last argument. The binding holds a pointer
    // to block, which is declared before the registers and so outlives them.
    secure.setWriteCallback(bindMember<&SecurityBlock::onCtrlWrite>(&block, true));
    nonSecure.setWriteCallback(bindMember<&SecurityBlock::onCtrlWrite>(&block, false));
    nonSecure.setReadCallback(bindMember<&SecurityBlock::onStatusValRead>(&block, false));
    secure.write(3);
    nonSecure.write(4);
    using Call = std::pair<std::uint32_t, bool>;
    EXPECT_EQ(block.calls, (std::vector<Call>{{3, true}, {4, false}}));
    // The stored value is still 0 because the write callback took the 4; the 2 is the answer for a
    // false secure argument.
    EXPECT_EQ(nonSecure.read(), 2u);
}

TEST(RegisterObject, ValueTypeAccessorsChangeTheStoredValue) {
    CallbackRegister<DMASECCTRL::SEC_CTRL_t_tmpl_namespace::SEC_CTRL_t_with_accessors> reg(
        "r", "", 0xC0000301, false, false);
    EXPECT_EQ(reg.DISMINPWR(), 3u);
    EXPECT_TRUE(reg.ALLCHSTOP());
    reg.setWriteLock(true);
    // DISMINPWR lies in bits 31 and 30, so going from 3 to 1 clears bit 31, and ALLCHSTOP is bit
    // 8. 0xC0000301 without 0x80000100 is 0x40000201, with the other bits kept.
    reg.set_DISMINPWR(1);
    reg.set_ALLCHSTOP(false);
    EXPECT_EQ(reg.read(), 0x40000201u) << "direct access bypasses the lock";
}

}  // namespace
}  // namespace ns_uvo_dmac
