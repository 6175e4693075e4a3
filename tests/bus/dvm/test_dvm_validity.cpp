// Which DVM messages are valid, row by row of the validity rules.
#include <gtest/gtest.h>

#include "bus/dvm/dvm_message.h"

namespace DVM {
namespace {

// Field flags of the table rows below.
enum : unsigned {
    // Each flag selects one field of a message and rows combine them with "|". The loops below
    // mask them out again: ASID, for example, leaves 2, which counts as set.
    VMID = 1u << 0,
    ASID = 1u << 1,
    ADDR = 1u << 2,
    STAGE1 = 1u << 3,
    STAGE2 = 1u << 4,
    // Read by the physical instruction cache test alone; setting it in a row of the other tables
    // would have no effect.
    VAINDEX = 1u << 5,
};

constexpr uint64_t kByAddress = TLBInvalidate::kExtensionByAddress;
constexpr uint64_t kPhysical = TLBInvalidate::kExtensionPhysical;
constexpr uint64_t kRestricted = TLBInvalidate::kExtensionRestricted;

struct TlbCase {
    uint32_t level, security;
    unsigned fields;
    uint64_t extension;
    bool valid;
};

// Neighbouring rows mostly differ in one property, which shows what decides the verdict. Combined
// hypervisor and guest level needs both SEC_S_NS and the physical extension. For a non-secure
// guest, VMID with STAGE2 fails until an address or the by-address extension is added, and an ASID
// needs a VMID, whereas a realm guest may use an ASID alone. The restricted extension passes for a
// secure guest's stage 2 address but not for its ASID.
const TlbCase kTlbCases[] = {
    {EL_HYP_GUEST, SEC_S_NS, 0, kPhysical, true},
    {EL_HYP_GUEST, SEC_S_NS, 0, kByAddress, false},
    {EL_HYP_GUEST, SEC_NS, 0, kPhysical, false},
    // guest, non-secure
    {EL_GUEST, SEC_NS, 0, 0, true},
    {EL_GUEST, SEC_NS, ASID, 0, false},
    {EL_GUEST, SEC_NS, VMID | ASID | ADDR, 0, true},
    {EL_GUEST, SEC_NS, VMID | ASID | ADDR, kRestricted, false},
    {EL_GUEST, SEC_NS, VMID | STAGE2, 0, false},
    {EL_GUEST, SEC_NS, VMID | STAGE2, kByAddress, true},
    {EL_GUEST, SEC_NS, VMID | STAGE2 | ADDR, 0, true},
    {EL_GUEST, SEC_NS, STAGE1, 0, false},
    // guest, secure or realm
    {EL_GUEST, SEC_S, STAGE2, 0, false},
    {EL_GUEST, SEC_S, STAGE2 | ADDR, kRestricted, true},
    {EL_GUEST, SEC_REALM, STAGE2, kByAddress, true},
    {EL_GUEST, SEC_REALM, ASID, 0, true},
    {EL_GUEST, SEC_S, ASID, kRestricted, false},
    {EL_GUEST, SEC_S_NS, 0, 0, false},
    {EL_GUEST, SEC_ROOT, 0, 0, false},
    // hypervisor
    {EL_HYP, SEC_REALM, ASID | ADDR, 0, true},
    {EL_HYP, SEC_NS, VMID, 0, false},
    {EL_HYP, SEC_ROOT, 0, 0, false},
    // monitor, reserved and unknown levels
    {EL_MONITOR, SEC_S, VMID | ASID, kRestricted, true},
    {EL_MONITOR, SEC_NS, 0, 0, false},
    {EL_RESERVED, SEC_S, 0, 0, false},
    {9, SEC_S, 0, 0, false},
};

TEST(DvmValidity, TlbInvalidation) {
    for (const TlbCase& c : kTlbCases) {
        // A new message per row keeps flags from carrying over. The VMID, ASID and address values
        // stay at their defaults, so the verdict rests on the valid flags, level, security and
        // extension.
        TLBInvalidate m;
        m.exception_level = c.level;
        m.security = c.security;
        m.vmid_valid = c.fields & VMID;
        m.asid_valid = c.fields & ASID;
        m.address_valid = c.fields & ADDR;
        m.stage1 = c.fields & STAGE1;
        m.stage2 = c.fields & STAGE2;
        m.extension = c.extension;
        // The row's raw values are added to a failure, because the loop would otherwise not tell
        // which row broke.
        EXPECT_EQ(m.isValid(), c.valid) << "level " << c.level << " security " << c.security << " fields "
                                        << c.fields << " extension " << c.extension;
    }
}

// Shared by the virtual and physical tests. The physical one does not read the level, so its rows
// put 0 there.
struct IcacheCase {
    uint32_t level, security;
    unsigned fields;
    bool valid;
};

// A secure guest needs ASID and address together and no VMID. A non-secure guest takes either the
// VMID alone or all three fields; two of them are refused. The hypervisor accepts a non-secure
// address but not with a VMID added, and the combined level refuses an address.
const IcacheCase kVirtualIcacheCases[] = {
    {EL_HYP_GUEST, SEC_S_NS, 0, true},
    {EL_HYP_GUEST, SEC_NS, 0, true},
    {EL_HYP_GUEST, SEC_S, 0, false},
    {EL_HYP_GUEST, SEC_NS, ADDR, false},
    {EL_GUEST, SEC_S, ASID | ADDR, true},
    {EL_GUEST, SEC_S, VMID | ASID | ADDR, false},
    {EL_GUEST, SEC_S, ASID, false},
    {EL_GUEST, SEC_NS, VMID, true},
    {EL_GUEST, SEC_NS, VMID | ASID | ADDR, true},
    {EL_GUEST, SEC_NS, VMID | ADDR, false},
    {EL_GUEST, SEC_NS, ASID | ADDR, false},
    {EL_GUEST, SEC_REALM, VMID, false},
    {EL_HYP, SEC_NS, ADDR, true},
    {EL_HYP, SEC_NS, VMID | ADDR, false},
    {EL_HYP, SEC_S, ADDR, false},
    {EL_MONITOR, SEC_S_NS, VMID | ASID | ADDR, true},
    {EL_MONITOR, SEC_REALM, 0, false},
    {EL_RESERVED, SEC_NS, 0, false},
    {5, SEC_NS, 0, false},
};

TEST(DvmValidity, VirtualInstructionCacheInvalidation) {
    for (const IcacheCase& c : kVirtualIcacheCases) {
        VirtualInstructionCacheInvalidate m;
        m.exception_level = c.level;
        m.security = c.security;
        m.vmid_valid = c.fields & VMID;
        m.asid_valid = c.fields & ASID;
        m.address_valid = c.fields & ADDR;
        EXPECT_EQ(m.isValid(), c.valid)
            << "level " << c.level << " security " << c.security << " fields " << c.fields;
    }
}

TEST(DvmValidity, PhysicalInstructionCacheInvalidation) {
    // With an address the security must name a single space, so SEC_S_NS passes without an address
    // and fails with one. A virtual index without an address is refused, as are the reserved and
    // unnamed security values.
    const IcacheCase cases[] = {
        {0, SEC_ROOT, ADDR | VAINDEX, true},
        {0, SEC_S_NS, ADDR, false},
        {0, SEC_RESERVED, ADDR, false},
        {0, SEC_S_NS, 0, true},
        {0, SEC_REALM, 0, true},
        {0, SEC_NS, VAINDEX, false},
        {0, SEC_RESERVED, 0, false},
        {0, 6, 0, false},
    };
    for (const IcacheCase& c : cases) {
        PhysicalInstructionCacheInvalidate m;
        m.security = c.security;
        m.address_valid = c.fields & ADDR;
        m.vaindex_valid = c.fields & VAINDEX;
        EXPECT_EQ(m.isValid(), c.valid) << "security " << c.security << " fields " << c.fields;
    }
}

TEST(DvmValidity, ConstructionHelpers) {
    const TLBInvalidate all = TLBInvalidate::makePhysicalAll();
    EXPECT_TRUE(all.isValid());
    const TLBInvalidate::PhysicalOperation allOperation = all.getPhysicalOperation();
    EXPECT_EQ(allOperation.kind, TLBInvalidate::PHYSICAL_ALL);

    // The size code 0x13 is deliberately too wide: masked with 0xF it leaves 3, which is the
    // lowest digit of the extension and the code read back below. The address is returned by
    // getPhysicalOperation although address_valid stays false, so that flag does not tell whether
    // a physical range has an address.
    const TLBInvalidate range = TLBInvalidate::makePhysicalRange(0x80000000, 0x13, true);
    EXPECT_FALSE(range.address_valid);
    EXPECT_EQ(range.extension, 0x0000300000000003ull);  // only the size code's low four bits
    const TLBInvalidate::PhysicalOperation rangeOperation = range.getPhysicalOperation();
    EXPECT_EQ(rangeOperation.kind, TLBInvalidate::PHYSICAL_RANGE);
    EXPECT_TRUE(rangeOperation.leaf);
    EXPECT_EQ(rangeOperation.sizeCode, 3u);
    EXPECT_EQ(rangeOperation.address, 0x80000000u);

    // A default message carries no physical operation, which callers recognise by its kind.
    EXPECT_EQ(TLBInvalidate().getPhysicalOperation().kind, TLBInvalidate::PHYSICAL_NONE);
}

TEST(DvmValidity, InstructionCacheHelpersMapAddressSpacesToSecurity) {
    // Indexed by address space number. The fifth entry, for space 4, checks that a number past the
    // four known spaces falls back to non-secure.
    const uint32_t forAddress[] = {SEC_S, SEC_NS, SEC_ROOT, SEC_REALM, SEC_NS};
    for (uint8_t space = 0; space < 5; ++space) {
        const auto m = PhysicalInstructionCacheInvalidate::makeForAddress(0x1000, space);
        // The conversion to int makes a failure show the space as a number; a uint8_t would be
        // streamed as a character.
        EXPECT_EQ(m.security, forAddress[space]) << int{space};
        EXPECT_TRUE(m.address_valid && m.isValid());
        EXPECT_EQ(m.domain, DOMAIN_INNER);
    }
    // Without an address, spaces 0 and 1 both map to SEC_S_NS, where the by-address helper keeps
    // them apart because that combined value is invalid with an address. The space is signed here,
    // and -1 also gives SEC_S_NS.
    const struct {
        int8_t space;
        uint32_t security;
    } all[] = {{0, SEC_S_NS}, {1, SEC_S_NS}, {2, SEC_ROOT}, {3, SEC_REALM}, {-1, SEC_S_NS}};
    for (const auto& c : all) {
        const auto m = PhysicalInstructionCacheInvalidate::makeAll(c.space);
        EXPECT_EQ(m.security, c.security) << int{c.space};
        EXPECT_FALSE(m.address_valid || m.vaindex_valid);
    }
}

}  // namespace
}  // namespace DVM
