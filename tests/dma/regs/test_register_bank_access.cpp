/*
 * Checks how the bank's registers behave when read, written, reset and built with other
 * identification codes. A table of cases drives the access test: each case prepares one register
 * directly, accesses it once by offset and once through its named accessor, and compares the
 * stored word, the value read and what the write callback got. The remaining tests cover callbacks
 * that throw, offsets without a register, reset, and the reset values derived from designer code
 * and product number. Each test builds its own banks, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/dma/regs/bank_fixture.h"

namespace ns_uvo_dmac::testing {
namespace {

using BankRead = std::uint32_t (UvoDmacRegs::*)() const;
using BankWrite = void (UvoDmacRegs::*)(std::uint32_t);

// How a case prepares its register, set directly on the register object.
struct Setup {
    // Assigned straight to the register's value, past the write mask, so it can hold bits that a
    // masked write could not set.
    std::uint32_t stored;
    // The lock drops a plain write, but a write that goes to a callback still reaches it.
    bool locked;
    bool writeCallback;                   // records what it gets, stores nothing
    // When empty, no read callback is set and reads come from the stored value.
    std::optional<std::uint32_t> answer;  // a read callback answering this
};

// Prepares the register and answers where its stored value lives.
template <auto Member>
std::uint32_t* prepare(UvoDmacRegs& bank, const Setup& setup, std::vector<std::uint32_t>* got) {
    // The reference keeps the member's own type, which gives access to value and the callback
    // setters. The register is a template argument, so prepare has the same signature for each
    // register and fits the pointer in Target.
    auto& reg = bank.*Member;
    reg.value = setup.stored;
    reg.setWriteLock(setup.locked);
    // Only the pointer is captured, so the caller's vector has to exist for as long as the
    // register is written.
    if (setup.writeCallback) reg.setWriteCallback([got](std::uint32_t value) { got->push_back(value); });
    // The answer is copied into the lambda, so the callback does not depend on setup once prepare
    // has returned.
    if (setup.answer) reg.setReadCallback([answer = *setup.answer](std::uint32_t) { return answer; });
    // Points into the bank, so it is valid while the bank lives. Through it a test sees the stored
    // word without read mask or read callback.
    return &reg.value;
}

// Both ways to reach one register, with the prepare function for that same register.
struct Target {
    std::uint32_t offset;
    BankRead read;
    BankWrite write;
    std::uint32_t* (*prepare)(UvoDmacRegs&, const Setup&, std::vector<std::uint32_t>*);
};

// Forms the accessors and the prepare function from one name, so these belong together. The offset
// is given by hand; one that does not fit the name shows up as a failure in the pass by offset
// while the pass by name succeeds.
#define TARGET(offset, name)                                                                        \
    Target {                                                                                        \
        offset, &UvoDmacRegs::read_##name, &UvoDmacRegs::write_##name, &prepare<&UvoDmacRegs::name> \
    }

constexpr std::uint32_t kOnes = 0xFFFFFFFF;

// A start state, at most one write, and the expected outcome.
struct Case {
    const char* what;
    Target target;
    Setup setup;
    std::optional<std::uint32_t> written;  // else a read
    // The raw stored word, with bits that a read would hide. CH_CTRL holding 0xC0000000 and
    // written with all ones keeps its top two bits and takes 0x3FFC7EF7, which makes 0xFFFC7EF7.
    std::uint32_t storedAfter;
    // The answer of a read after the read mask: the 0xFFFC7EF7 stored in CH_CTRL reads as
    // 0x3FFC7EF7. With a read callback, its answer is masked in place of the stored word.
    std::uint32_t readAfter;
    // The merged word, not the data as written: CH_CMD holds 0x80000001 and is written with 4, so
    // bit 31 is kept, bit 0 is cleared and the callback gets 0x80000004. Empty means that no
    // callback ran.
    std::optional<std::uint32_t> callbackGot;
};

// Columns: what, register, setup {stored, locked, write callback, read
// callback's answer}, written (or a read), stored after, read after, what the
// write callback got.
// clang-format off
const Case kCases[] = {
    {"CH_STATUS takes bits 19:16 only", TARGET(0x1004, DMACH0_CH_STATUS),
     {0, false, false, {}}, kOnes, 0x000F0000, 0x000F0000, {}},
    {"CH_STATUS keeps its other stored bits", TARGET(0x1004, DMACH0_CH_STATUS),
     {1, false, false, {}}, kOnes, 0x000F0001, 0x000F0001, {}},
    {"CH_STATUS written 0 clears bits 19:16 only", TARGET(0x1F04, DMACH15_CH_STATUS),
     {0x070F070F, false, false, {}}, 0, 0x0700070F, 0x0700070F, {}},
    {"CH_CTRL keeps bits outside its masks", TARGET(0x100C, DMACH0_CH_CTRL),
     {0xC0000000, false, false, {}}, kOnes, 0xFFFC7EF7, 0x3FFC7EF7, {}},
    {"CH_CTRL reads through its read mask", TARGET(0x130C, DMACH3_CH_CTRL),
     {kOnes, false, false, {}}, {}, kOnes, 0x3FFC7EF7, {}},
    {"CH_SRCTMPLT never takes bit 0", TARGET(0x1044, DMACH0_CH_SRCTMPLT),
     {1, false, false, {}}, 0x12345678, 0x12345679, 0x12345679, {}},
    {"CH_SRCTMPLT written 0 keeps bit 0", TARGET(0x1044, DMACH0_CH_SRCTMPLT),
     {1, false, false, {}}, 0, 1, 1, {}},
    {"CH_LINKADDR never takes bit 1", TARGET(0x1978, DMACH9_CH_LINKADDR),
     {0, false, false, {}}, kOnes, 0xFFFFFFFD, 0xFFFFFFFD, {}},
    {"CH_CMD write callback gets the merged value", TARGET(0x1000, DMACH0_CH_CMD),
     {0x80000001, false, true, {}}, 0x00000004, 0x80000001, 0x00000001, 0x80000004},
    {"a write callback ignores the lock", TARGET(0x1008, DMACH0_CH_INTREN),
     {0x80000100, true, true, {}}, 0x0F, 0x80000100, 0x100, 0x8000000F},
    {"a locked register drops the write", TARGET(0x1010, DMACH0_CH_SRCADDR),
     {0x1234, true, false, {}}, kOnes, 0x1234, 0x1234, {}},
    {"an all-ones write mask stores the data", TARGET(0x1710, DMACH7_CH_SRCADDR),
     {0x1234, false, false, {}}, 0xCAFEF00D, 0xCAFEF00D, 0xCAFEF00D, {}},
    {"NSEC_CTRL cannot write bit 27", TARGET(0x20C, DMANSECCTRL_NSEC_CTRL),
     {0, false, false, {}}, kOnes, 0xF000030F, 0xF000030F, {}},
    {"SEC_CTRL can write bit 27", TARGET(0x10C, DMASECCTRL_SEC_CTRL),
     {0, false, false, {}}, kOnes, 0xF800030F, 0xF800030F, {}},
    {"SCFG_INTRSTATUS takes bit 16", TARGET(0x044, DMASECCFG_SCFG_INTRSTATUS),
     {0, false, false, {}}, kOnes, 0x00010000, 0x00010000, {}},
    {"SCFG_INTRSTATUS reads bits 16 and 0", TARGET(0x044, DMASECCFG_SCFG_INTRSTATUS),
     {kOnes, false, false, {}}, {}, kOnes, 0x00010001, {}},
    {"CH_IIDR is read-only", TARGET(0x15C8, DMACH5_CH_IIDR),
     {0x6E1005A7, false, false, {}}, kOnes, 0x6E1005A7, 0x6E1005A7, {}},
    {"CH_WRKREGVAL is read-only", TARGET(0x108C, DMACH0_CH_WRKREGVAL),
     {0, false, false, {}}, kOnes, 0, 0, {}},
    {"DMAINFO_CIDR3 is read-only", TARGET(0xFFC, DMAINFO_CIDR3),
     {0xB1, false, false, {}}, kOnes, 0xB1, 0xB1, {}},
    {"a write mask of 0 still calls the write callback", TARGET(0x1380, DMACH3_CH_GPOREAD0),
     {0x1234, false, true, {}}, kOnes, 0x1234, 0x1234, 0x1234},
    {"SEC_SIGNALVAL's callback gets all 32 bits", TARGET(0x1FC, DMASECCTRL_SEC_SIGNALVAL),
     {0, false, true, {}}, kOnes, 0, 0, kOnes},
    {"SEC_STATUSVAL drops the write", TARGET(0x1F4, DMASECCTRL_SEC_STATUSVAL),
     {0, false, false, {}}, kOnes, 0, 0, {}},
    {"a read callback's answer in the read mask", TARGET(0x1000, DMACH0_CH_CMD),
     {0, false, false, kOnes}, {}, 0, 0x0177003F, {}},
    {"an all-ones read mask passes the answer whole", TARGET(0x1080, DMACH0_CH_GPOREAD0),
     {0, false, false, 0xDEADBEEF}, {}, 0, 0xDEADBEEF, {}},
    {"a write merges with the stored value, not the read callback's", TARGET(0x1004, DMACH0_CH_STATUS),
     {0x01000001, false, false, 0x073F070F}, 0, 0x01000001, 0x073F070F, {}},
};
// clang-format on

// Each case runs through the access by offset and through the named accessor,
// on banks of its own, with the same outcome.
class RegisterAccessorTest : public ::testing::TestWithParam<Case> {};

TEST_P(RegisterAccessorTest, FollowsMasksCallbacksAndLock) {
    const Case& c = GetParam();
    // Each pass starts from a new bank, because the first pass may have changed the register.
    for (const bool byOffset : {true, false}) {
        SCOPED_TRACE(byOffset ? "by offset" : "by name");
        auto bank = makeBank();
        std::vector<std::uint32_t> got;
        std::uint32_t* stored = c.target.prepare(*bank, c.setup, &got);
        auto read = [&] {
            return byOffset ? bank->readRegisterByOffset(c.target.offset) : ((*bank).*c.target.read)();
        };
        if (c.written) {
            if (byOffset) {
                bank->writeRegisterByOffset(c.target.offset, *c.written);
            } else {
                ((*bank).*c.target.write)(*c.written);
            }
        } else {
            EXPECT_EQ(read(), c.readAfter);
        }
        // The stored word is checked before and after the reads, which shows that reading leaves
        // it alone.
        EXPECT_EQ(*stored, c.storedAfter);
        EXPECT_EQ(read(), c.readAfter);
        EXPECT_EQ(read(), c.readAfter) << "a read changed something";
        EXPECT_EQ(*stored, c.storedAfter);
        EXPECT_EQ(got.empty() ? std::nullopt : std::optional(got.front()), c.callbackGot);
        // The line above looks at the first call alone, so this rules out a second one.
        EXPECT_LE(got.size(), 1u);
    }
}

// Turns each row into a test of its own, so one failing case does not keep the others from
// running.
INSTANTIATE_TEST_SUITE_P(Cases, RegisterAccessorTest, ::testing::ValuesIn(kCases));

// Uses CH_CTRL of channel 2, at offset 0x1000 + 0x200 + 0x0C = 0x120C. Its reset value is not 0,
// so a write of 0 that was stored despite the exception would show.
TEST(RegisterAccessorTest, WhatACallbackThrowsPassesOutWithNothingStored) {
    auto bank = makeBank();
    auto& ctrl = bank->DMACH2_CH_CTRL;
    ctrl.setWriteCallback([](std::uint32_t) { throw std::runtime_error("write"); });
    ctrl.setReadCallback([](std::uint32_t) -> std::uint32_t { throw std::runtime_error("read"); });
    EXPECT_THROW(bank->writeRegisterByOffset(0x120C, 0), std::runtime_error);
    EXPECT_THROW(bank->write_DMACH2_CH_CTRL(0), std::runtime_error);
    EXPECT_THROW(bank->readRegisterByOffset(0x120C), std::runtime_error);
    // Looks at value directly, since a read would run the throwing callback.
    EXPECT_EQ(ctrl.value, 0x00200200u);
}

// The offsets cover unaligned addresses, gaps inside a channel window and between the global
// registers, the first offset past channel 15 (0x1000 + 16 * 0x100 = 0x2000) and the top of the
// 32-bit range.
TEST(RegisterAccessByOffsetTest, OffsetsWithoutARegisterReadZeroAndTouchNothing) {
    auto bank = makeBank();
    const std::vector<IRegister*> members = bankMembers(*bank);
    // All ones everywhere: a read that reached a register would not be 0, and
    // a write of 0 that reached one would clear its writable bits.
    fillAll(*bank, 0xFFFFFFFF);
    for (std::uint32_t offset :
         {0x1001u, 0x1002u, 0x1003u, 0x105Cu, 0x1064u, 0x106Cu,     0x1084u,    0x10C4u,
          0x10D0u, 0x10E4u, 0x1FE4u, 0x004u,  0x104u,  0x204u,      0x300u,     0xFACu,
          0xFBCu,  0xFD4u,  0x2000u, 0x2004u, 0x3000u, 0xFFFFFFFCu, 0xFFFFFFFFu}) {
        EXPECT_EQ(bank->readRegisterByOffset(offset), 0u) << std::hex << offset;
        bank->writeRegisterByOffset(offset, 0);
    }
    for (IRegister* reg : members) EXPECT_EQ(reg->read(), 0xFFFFFFFFu) << reg->getName();
}

// The fill value 0x12345678 equals no register's reset value, so a register that the reset skipped
// stands out.
TEST(RegisterBankResetTest, StoresResetValuesExceptUnderALockAndCallsNoCallback) {
    auto bank = makeBank();
    const std::vector<IRegister*> members = bankMembers(*bank);
    fillAll(*bank, 0x12345678);
    std::vector<std::uint32_t> got;
    // Has both a lock and a write callback. It has to keep the fill value, and the callback must
    // stay silent.
    auto& locked = bank->DMACH4_CH_SRCTMPLT;
    locked.setWriteLock(true);
    locked.setWriteCallback([&got](std::uint32_t value) { got.push_back(value); });
    auto& hooked = bank->DMACH4_CH_CTRL;
    hooked.setWriteCallback([&got](std::uint32_t value) { got.push_back(value); });
    hooked.setReadCallback([](std::uint32_t) { return 0xFFFFFFFFu; });
    bank->DMAINFO_CIDR3.setSecureOnly(true);

    bank->resetRegisters();
    for (IRegister* reg : members) {
        // The locked register is the one exception; its own reset value would be 1.
        const std::uint32_t want = reg == &locked ? 0x12345678 : reg->getResetValue();
        // The hooked register is compared through value, because its read callback answers all
        // ones whatever the reset has stored.
        EXPECT_EQ(reg == &hooked ? hooked.value : reg->read(), want) << reg->getName();
    }
    EXPECT_TRUE(got.empty());
    // Reset changes values but leaves the lock, the secure-only flag and the callbacks as they
    // were.
    EXPECT_TRUE(locked.isWriteLocked());
    EXPECT_TRUE(bank->DMAINFO_CIDR3.isSecureOnly());
    // The callback's 0xFFFFFFFF passes through CH_CTRL's read mask and comes out as 0x3FFC7EF7.
    EXPECT_EQ(bank->read_DMACH4_CH_CTRL(), 0x3FFC7EF7u) << "the read callback still answers";

    // A second reset has to give the same values as the first, including the one kept under the
    // lock.
    std::vector<std::uint32_t> once;
    for (IRegister* reg : members) once.push_back(reg->read());
    bank->resetRegisters();
    for (std::size_t k = 0; k < members.size(); ++k) EXPECT_EQ(members[k]->read(), once[k]) << k;
}

// Lists the reset values in member order, so the lists of two banks can be compared index by
// index.
std::vector<std::uint32_t> resetValues(UvoDmacRegs& bank) {
    std::vector<std::uint32_t> values;
    for (IRegister* reg : bankMembers(bank)) values.push_back(reg->getResetValue());
    return values;
}

// Pins the values for designer code 0x5A7 and product number 0x6E1, then shows that passing these
// codes explicitly, designer code first, gives the same reset values as the default constructor.
TEST(RegisterBankIdentificationTest, DefaultCodesGiveTheDefaultIdentification) {
    auto bank = makeBank();
    EXPECT_EQ(bank->read_DMAINFO_IIDR(), 0x6E1005A7u);
    for (std::uint64_t offset : bank->offsets_CH_IIDR)
        EXPECT_EQ(bank->allRegs.at(offset)->read(), 0x6E1005A7u);
    EXPECT_EQ(bank->read_DMAINFO_PIDR0(), 0xE1u);
    EXPECT_EQ(bank->read_DMAINFO_PIDR1(), 0x76u);
    EXPECT_EQ(bank->read_DMAINFO_PIDR2(), 0x0Au);
    EXPECT_EQ(bank->read_DMAINFO_PIDR4(), 0x15u);
    EXPECT_EQ(resetValues(*bank), resetValues(*std::make_unique<UvoDmacRegs>(0x5A7, 0x6E1)));
}

// Builds a bank with other codes and collects each register whose reset value differs from the
// default bank's.
TEST(RegisterBankIdentificationTest, OtherCodesChangeExactlyTheValuesDerivedFromThem) {
    auto standard = makeBank();
    // Designer code 0x4B2: continuation code 4, identity code 0x32.
    auto other = std::make_unique<UvoDmacRegs>(0x4B2, 0x123);
    const std::vector<IRegister*> members = bankMembers(*other);
    const std::vector<std::uint32_t> before = resetValues(*standard);
    const std::vector<std::uint32_t> after = resetValues(*other);
    std::map<std::string, std::uint32_t> changed;
    for (std::size_t k = 0; k < members.size(); ++k) {
        // No reset is called here: the registers already hold their reset values once the bank is
        // built.
        EXPECT_EQ(members[k]->read(), after[k]);
        if (after[k] != before[k]) changed[members[k]->getName()] = after[k];
    }
    // IIDR is 0x123 << 20 | 0x4B2. PIDR0 is the product number's low byte, 0x23. PIDR1 has the low
    // digit of identity code 0x32 above the product number's top digit, 0x21. PIDR2 changes from
    // 0x0A to 0x0B with the identity code's upper digit, 2 to 3, and PIDR4 from 0x15 to 0x14 with
    // the continuation code, 5 to 4.
    std::map<std::string, std::uint32_t> want = {{"DMAINFO_IIDR", 0x123004B2},
                                                 {"DMAINFO_PIDR0", 0x23},
                                                 {"DMAINFO_PIDR1", 0x21},
                                                 {"DMAINFO_PIDR2", 0x0B},
                                                 {"DMAINFO_PIDR4", 0x14}};
    // Each channel has its own copy of the identification register, with the same value as
    // DMAINFO_IIDR.
    for (unsigned channel = 0; channel < 16; ++channel) {
        want["DMACH" + std::to_string(channel) + "_CH_IIDR"] = 0x123004B2;
    }
    // Comparing whole maps also fails when a register changes that is not expected to.
    EXPECT_EQ(changed, want);
}

}  // namespace
}  // namespace ns_uvo_dmac::testing
