/*
 * Builds the register bank and routes accesses by offset. The compile-time table kBankMembers
 * lists the registers in member order, and the constructor walks it in step with handles() to name
 * each register and enter it in the offset maps, then resets them. A second table, derived from
 * the first, gives each word of the window its masked accessors, which the two by-offset functions
 * call. Rows and handles are paired by index, so both must keep expanding the same .def lists in
 * the same order.
 */
#include "dma/regs/register_bank.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string>

using ns_uvo_dmac::BankGroup;
using ns_uvo_dmac::IdentificationCodes;

namespace {

namespace regmap = ns_uvo_dmac::regmap;

using BankRead = std::uint32_t (UvoDmacRegs::*)() const;
using BankWrite = void (UvoDmacRegs::*)(std::uint32_t);

// A register of the bank: where it lies, its group, its masked accessors and
// what it is made with.
struct BankMember {
    std::uint32_t offset;
    BankGroup group;
    BankRead read;
    BankWrite write;
    const char* name;
    const char* description;
    // Not a plain number yet: the constructor resolves it with the bank's identification codes.
    ns_uvo_dmac::ResetValue resetValue;
};

// The field lists expand to nothing here. These two stay defined to the end of the file because
// the constructor and handles() expand the lists again.
#define DMA_FIELD(name, high, low)
#define DMA_PRINTED_FIELD(name, high, low)
#define DMA_BANK_ROW(offset, bankGroup, typeGroup, reg)              \
    {offset,                                                         \
     bankGroup,                                                      \
     &UvoDmacRegs::DMA_CAT(read_, DMA_BANK_MEMBER(typeGroup, reg)),  \
     &UvoDmacRegs::DMA_CAT(write_, DMA_BANK_MEMBER(typeGroup, reg)), \
     DMA_STR(DMA_BANK_MEMBER(typeGroup, reg)),                       \
     regmap::reg.description,                                        \
     regmap::reg.resetValue},
// In member order, as the bank declares its registers.
constexpr BankMember kBankMembers[] = {
#define DMA_REGISTER(group, reg, fields)                                                                    \
    DMA_BANK_ROW(regmap::reg.offsetIn(ns_uvo_dmac::channelNumber(DMA_STR(group))), BankGroup::DMACH, group, \
                 reg)
#include "dma/dumps/channel_groups.def"
#undef DMA_REGISTER
// The row's group, not the type's (the parameter `group` would replace the field name).
#define DMA_REGISTER(typeGroup, reg, fields) \
    DMA_BANK_ROW(regmap::reg.offset, regmap::reg.group, typeGroup, reg)
#include "dma/dumps/global_fields.def"
#undef DMA_REGISTER
};
#undef DMA_BANK_ROW
// The constructor indexes handles() with this table's row numbers, so a row added to the lists
// needs a matching kRegisterCount.
static_assert(std::size(kBankMembers) == UvoDmacRegs::kRegisterCount);

// Both pointers are null or both are set, so testing the one about to be called is enough.
struct WordAccessors {
    BankRead read = nullptr;
    BankWrite write = nullptr;
};

// The accessors of each word of the register window; empty where no
// register lies.
constexpr std::array<WordAccessors, ns_uvo_dmac::kRegisterWindowSize / 4> makeWordAccessors() {
    std::array<WordAccessors, ns_uvo_dmac::kRegisterWindowSize / 4> words{};
    for (const BankMember& member : kBankMembers) {
        // The table is a constexpr variable, so reaching a throw stops the build instead of
        // raising an exception at run time.
        if (member.offset % 4 != 0 || member.offset >= ns_uvo_dmac::kRegisterWindowSize) {
            throw "a register lies outside the window's words";
        }
        if (words[member.offset / 4].read != nullptr) throw "two registers share an offset";
        words[member.offset / 4] = {member.read, member.write};
    }
    return words;
}
constexpr auto kWordAccessors = makeWordAccessors();

// The word index of an offset inside the window and on a word boundary.
constexpr bool isWordInWindow(std::uint32_t offset) {
    // One test for both conditions, valid while the window size is a power of two. For a window of
    // 0x1000 bytes the mask keeps bits 0, 1 and 12 upwards: 0x104 passes, 0x102 and 0x1000 do not.
    return (offset & ~(ns_uvo_dmac::kRegisterWindowSize - 4)) == 0;
}

// The result is indexed by channel number: element 3 is this kind's offset in channel 3.
std::vector<std::uint64_t> channelOffsets(const ns_uvo_dmac::ChannelKind& kind) {
    std::vector<std::uint64_t> offsets(ns_uvo_dmac::kChannelCount);
    for (unsigned channel = 0; channel < ns_uvo_dmac::kChannelCount; ++channel) {
        offsets[channel] = kind.offsetIn(channel);
    }
    return offsets;
}

// What a register is made with before the bank names it.
const std::string kNoText;

}  // namespace

// The registers are made without texts and named from the table in one loop:
// per register, a constructor call with no texts to copy.
UvoDmacRegs::UvoDmacRegs(std::uint32_t designerCode, std::uint32_t productNumber)
    :
#define DMA_REGISTER(group, reg, fields) DMA_BANK_MEMBER(group, reg)(kNoText, kNoText, 0, false, false),
#include "dma/dumps/channel_groups.def"
#include "dma/dumps/global_fields.def"
#undef DMA_REGISTER
      allRegs(),
      nsecCtrlRegs(),
      secCtrlRegs(),
      secCfgRegs(),
      infoRegs()
#define DMA_CHANNEL_KIND(kind, windowOffset, reset, writeMask, title, body) \
    , DMA_CAT(offsets_, kind)(channelOffsets(regmap::kind))
#include "dma/regs/channel_map.def"
#undef DMA_CHANNEL_KIND
{
    const auto registers = handles();
    const IdentificationCodes codes(designerCode, productNumber);
    for (std::size_t k = 0; k < std::size(kBankMembers); ++k) {
        const BankMember& member = kBankMembers[k];
        // Must come before resetRegisters below: the registers were made with reset value 0 and
        // take their real one here.
        registers[k].reg().describe(member.name, member.description, member.resetValue.with(codes));
        // emplace would keep the first of two equal offsets, but makeWordAccessors has already
        // ruled out duplicates.
        allRegs.emplace(member.offset, &registers[k].reg());
        RegisterMap* groupMap = nullptr;
        switch (member.group) {
            // Channel registers have no group map; they are reached through allRegs or by the
            // offsets_ vectors.
            case BankGroup::DMACH:
                break;
            case BankGroup::DMANSECCTRL:
                groupMap = &nsecCtrlRegs;
                break;
            case BankGroup::DMASECCTRL:
                groupMap = &secCtrlRegs;
                break;
            case BankGroup::DMASECCFG:
                groupMap = &secCfgRegs;
                break;
            case BankGroup::DMAINFO:
                groupMap = &infoRegs;
                break;
        }
        if (groupMap != nullptr) groupMap->emplace(member.offset, &registers[k].reg());
    }
    // The stored values are still 0 from construction; this puts the described reset values in
    // place.
    resetRegisters();
}

UvoDmacRegs::~UvoDmacRegs() = default;

std::uint32_t UvoDmacRegs::readRegisterByOffset(std::uint32_t offset) const {
    // Also keeps the table index below in range.
    if (!isWordInWindow(offset)) return 0;
    const BankRead read = kWordAccessors[offset / 4].read;
    // The accessors are virtual, so the call through the member pointer runs a derived bank's
    // override if there is one.
    return read != nullptr ? (this->*read)() : 0;
}

void UvoDmacRegs::writeRegisterByOffset(std::uint32_t offset, std::uint32_t value) {
    if (!isWordInWindow(offset)) return;
    const BankWrite write = kWordAccessors[offset / 4].write;
    if (write != nullptr) (this->*write)(value);
}

void UvoDmacRegs::resetRegisters() {
    for (const ns_uvo_dmac::RegisterHandle& handle : handles()) {
        // The lock is tested here because the register's own reset ignores it.
        if (!handle.isWriteLocked()) handle.reset();
    }
}

// The array is returned by value, but its handles point into this bank and must not be used after
// it is gone.
std::array<ns_uvo_dmac::RegisterHandle, UvoDmacRegs::kRegisterCount> UvoDmacRegs::handles() {
    return {{
#define DMA_REGISTER(group, reg, fields) ns_uvo_dmac::RegisterHandle(DMA_BANK_MEMBER(group, reg)),
#include "dma/dumps/channel_groups.def"
#include "dma/dumps/global_fields.def"
#undef DMA_REGISTER
    }};
}

#undef DMA_PRINTED_FIELD
#undef DMA_FIELD
