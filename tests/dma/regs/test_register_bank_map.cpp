/*
 * Checks a built register bank against tables of expected registers, from names and offsets
 * through masks and group maps to description texts. The fixture builds a bank for each test and
 * lists its registers in member order, so a row's member index leads to a register object while
 * its offset leads to the same object through the bank's map. Comparing the two routes shows what
 * access by offset adds to a direct read or write, namely the masks. The order is 16 channels of
 * 41 registers, then 37 globals, 693 together, and the description test computes indexes from
 * that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/dma/regs/bank_fixture.h"

namespace ns_uvo_dmac::testing {
namespace {

class RegisterBankMapTest : public ::testing::Test {
protected:
    // Must stay declared before members, whose initializer dereferences it and collects pointers
    // to its registers.
    std::unique_ptr<UvoDmacRegs> bank = makeBank();
    std::vector<IRegister*> members = bankMembers(*bank);
    std::vector<ExpectedRegister> expected = expectedRegisters();
};

TEST_F(RegisterBankMapTest, EveryRegisterHasItsNameOffsetAndResetValueInMemberOrder) {
    // A wrong count stops the test here, before the rows are used as indexes into members.
    ASSERT_EQ(members.size(), 693u);
    ASSERT_EQ(expected.size(), 693u);
    for (const ExpectedRegister& row : expected) {
        SCOPED_TRACE(row.name);
        IRegister* reg = members.at(row.member);
        EXPECT_EQ(reg->getName(), row.name);
        // Pointers are compared, not values, since the map must lead to the very object found by
        // index.
        EXPECT_EQ(bank->allRegs.at(row.offset), reg);
        EXPECT_EQ(reg->getResetValue(), row.resetValue);
        EXPECT_EQ(reg->read(), row.resetValue);
        // A direct read gives the whole stored value, while a read by offset drops the bits
        // outside the read mask. A reset value of 0x0F with a read mask of 0x05 would give 0x0F
        // above and 0x05 here.
        EXPECT_EQ(bank->readRegisterByOffset(row.offset), row.resetValue & row.readMask);
        // Searching backwards from position 0 can match at the very start alone, so this tests
        // that the description begins with the title.
        EXPECT_EQ(reg->getDescription().rfind(row.title, 0), 0u) << reg->getDescription();
        EXPECT_FALSE(reg->isSecureOnly() || reg->isPrivilegedOnly());
        // Member 0 has no predecessor to compare with.
        if (row.member > 0) {
            EXPECT_LT(members[row.member - 1], reg) << "members are laid out in member order";
        }
    }
}

// One register holding all ones among registers holding 0 shows its read
// mask through the access by offset; one write of all ones shows its write
// mask and that it alone changed.
TEST_F(RegisterBankMapTest, EveryOffsetReachesItsRegisterThroughItsMasks) {
    for (const ExpectedRegister& row : expected) {
        SCOPED_TRACE(row.name);
        IRegister* reg = members[row.member];
        fillAll(*bank, 0);
        reg->write(0xFFFFFFFF);
        EXPECT_EQ(bank->readRegisterByOffset(row.offset), row.readMask);

        // The register still holds all ones from the first half. Starting again from 0 means that
        // a bit set afterwards came from the write by offset.
        fillAll(*bank, 0);
        bank->writeRegisterByOffset(row.offset, 0xFFFFFFFF);
        // Read directly, so that the read mask cannot hide a bit that was written.
        EXPECT_EQ(reg->read(), row.writeMask);
        for (IRegister* other : members) {
            if (other != reg && other->read() != 0) ADD_FAILURE() << other->getName() << " changed";
        }
    }
}

TEST_F(RegisterBankMapTest, MapsHoldEachRegisterUnderItsOffsetAndGlobalsInTheirGroup) {
    EXPECT_EQ(bank->allRegs.size(), 693u);
    // The four group sizes add up to 37, which with 16 * 41 channel registers makes the 693 of
    // allRegs.
    EXPECT_EQ(bank->nsecCtrlRegs.size(), 9u);
    EXPECT_EQ(bank->secCtrlRegs.size(), 9u);
    EXPECT_EQ(bank->secCfgRegs.size(), 5u);
    EXPECT_EQ(bank->infoRegs.size(), 14u);
    // The map is ordered by offset, so its ends are the lowest and the highest register.
    EXPECT_EQ(bank->allRegs.begin()->second->getName(), "DMASECCFG_SCFG_CHSEC0");
    EXPECT_EQ(bank->allRegs.rbegin()->second->getName(), "DMACH15_CH_BUILDCFG1");

    // Pointers to members let the loop compare each group with the one a row names, so a global
    // that also turns up in a second group fails.
    const UvoDmacRegs::RegisterMap UvoDmacRegs::*groupMaps[] = {
        &UvoDmacRegs::nsecCtrlRegs, &UvoDmacRegs::secCtrlRegs, &UvoDmacRegs::secCfgRegs,
        &UvoDmacRegs::infoRegs};
    for (const GlobalRow& row : kGlobals) {
        for (auto groupMap : groupMaps) {
            const auto& map = (*bank).*groupMap;
            const bool inMap = map.count(row.offset) != 0;
            EXPECT_EQ(inMap, groupMap == row.groupMap) << row.name;
            if (inMap) {
                EXPECT_EQ(map.at(row.offset), bank->allRegs.at(row.offset)) << row.name;
            }
        }
    }
    // Offsets without a register: 0x1064 and 0x10C0 are gaps in channel 0's window, and 0x2000 is
    // the first offset after channel 15, 0x1000 + 0x100 * 16.
    for (std::uint64_t offset : {0x004, 0x1064, 0x10C0, 0x2000, 0x300, 0xFAC}) {
        EXPECT_EQ(bank->allRegs.count(offset), 0u) << std::hex << offset;
    }
}

TEST_F(RegisterBankMapTest, OffsetVectorsFindEachChannelsRegisterOfTheirKind) {
    const std::vector<std::uint64_t>& cmd = bank->offsets_CH_CMD;
    EXPECT_EQ(cmd.front(), 0x1000u);
    EXPECT_EQ(cmd.back(), 0x1F00u);
    for (const ChannelKindRow& row : kChannelKinds) {
        const std::vector<std::uint64_t>& offsets = (*bank).*row.offsets;
        // The loop below indexes up to 15 unchecked, so a short vector has to stop the test.
        ASSERT_EQ(offsets.size(), 16u) << row.kind;
        for (unsigned channel = 0; channel < 16; ++channel) {
            EXPECT_EQ(offsets[channel], 0x1000 + 0x100 * channel + row.windowOffset) << row.kind;
            EXPECT_EQ(bank->allRegs.at(offsets[channel])->getName(),
                      "DMACH" + std::to_string(channel) + "_" + row.kind);
        }
    }
}

struct QuotedText {
    const char* name;
    const char* description;
};

// The title runs into the body without a space, as in "RegisterThis". The comparison is exact, so
// a text here must match the bank's character for character.
const QuotedText kQuotedTexts[] = {
    {"DMACH0_CH_CMD",
     "Channel DMA Command RegisterThis register allows the SW to control the operation of a DMA command."},
    {"DMACH0_CH_STATUS",
     "Channel Status RegisterThis register shows the internal status of the DMA command and also reports "
     "interrupts "
     "about internal events."},
    {"DMACH0_CH_WRKREGVAL",
     "Channel - Working Register Value RegisterThis register shows the internal value of a work register of "
     "the DMA "
     "channel selected by the CH_WRKREGPTR register."},
    {"DMACH0_CH_IIDR",
     "Channel Implementation Identification RegisterThis register provides information about the revision of "
     "the "
     "product implementing the DMA channel."},
    {"DMACH0_CH_USER0", "Channel User Register 0The content of this register is IMPLEMENTATION DEFINED."},
    {"DMACH0_CH_USER1", "Channel User Register 1The content of this register is IMPLEMENTATION DEFINED."},
    {"DMACH0_CH_USER2", "Channel User Register 2The content of this register is IMPLEMENTATION DEFINED."},
    {"DMACH0_CH_USER3", "Channel User Register 3The content of this register is IMPLEMENTATION DEFINED."},
    {"DMACH0_CH_BUILDCFG0",
     "Channel Build Configuration and Capability Register 0This register contains the configuration "
     "parameters can "
     "capabilities of the DMA channel."},
    {"DMACH0_CH_BUILDCFG1",
     "Channel Build Configuration and Capability Register 1This register contains the configuration "
     "parameters can "
     "capabilities of the DMA channel."},
    {"DMAINFO_PIDR0", "Peripheral ID0 RegisterThis register returns byte[0] of the peripheral ID."},
    {"DMAINFO_CIDR0", "Component ID0 RegisterThis register returns byte[0] of the component ID."},
    {"DMAINFO_IIDR",
     "Implementation Identification RegisterThis register provides information about the implementer of the "
     "DMAC."},
    {"DMASECCFG_SCFG_INTRSTATUS",
     "Secure Configuration Interrupt StatusThis register shows the interrupt status for security access "
     "violations."},
    {"DMASECCTRL_SEC_CTRL",
     "Secure Control RegisterThis registers can be used to adjust the interrupt generation and general "
     "behavior of "
     "the Secure channels."},
};

TEST_F(RegisterBankMapTest, DescriptionsFollowTheTitlesAndSharedRules) {
    for (const QuotedText& quoted : kQuotedTexts) {
        const auto found = std::find_if(members.begin(), members.end(),
                                        [&](IRegister* reg) { return reg->getName() == quoted.name; });
        // Rules out the end iterator before it is dereferenced below.
        ASSERT_NE(found, members.end()) << quoted.name;
        EXPECT_EQ((*found)->getDescription(), quoted.description);
    }
    // Channel n's texts are channel 0's; kinds 2 to 28 end with the command
    // link sentence naming bit (window offset / 4); every body is text.
    for (std::size_t kind = 0; kind < std::size(kChannelKinds); ++kind) {
        // Channel 0 comes first in members, so the kind index alone finds its register.
        const ChannelKindRow& row = kChannelKinds[kind];
        const std::string text = members[kind]->getDescription();
        EXPECT_GT(text.size(), std::string(row.title).size() + 20) << row.kind;
        for (unsigned channel = 1; channel < 16; ++channel) {
            // Kind 5 of channel 2, for example, is member 41 * 2 + 5 = 87.
            EXPECT_EQ(members[41 * channel + kind]->getDescription(), text) << row.kind;
        }
        // The bit counts 32-bit words from the window's start, so window offset 0x0C gives bit[3].
        const std::string link =
            "The content of this register can be updated during command linking by setting bit[" +
            std::to_string(row.windowOffset / 4) + "] in the command link header.";
        const bool linked = kind >= 2 && kind <= 28;
        // The size test has to come first: on a shorter text the subtraction would wrap around and
        // compare would throw.
        EXPECT_EQ(
            text.size() > link.size() && text.compare(text.size() - link.size(), link.size(), link) == 0,
            linked)
            << text;
        if (linked) {
            // find gives the first match, so the link sentence must directly follow a full stop
            // and one space, and no earlier sentence may begin with the same words.
            EXPECT_EQ(text.find(". The content"), text.size() - link.size() - 2) << text;
        }
    }
    for (const GlobalRow& row : kGlobals) {
        EXPECT_GT(members[row.member]->getDescription().size(), std::string(row.title).size() + 20)
            << row.name;
    }
}

}  // namespace
}  // namespace ns_uvo_dmac::testing
