// Printed forms of DVM messages, DVM responses and snoop requests.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

#include "bus/dvm/coherency_operation.h"
#include "bus/dvm/dvm_message.h"
#include "bus/dvm/dvm_response.h"
#include "bus/dvm/snoop_request.h"

namespace DVM {
namespace {

// A new stream for each call gives the operators default formatting, so no expectation depends on
// what was printed before it.
template <typename T>
std::string printed(const T& value) {
    std::ostringstream os;
    os << value;
    return os.str();
}

TEST(DvmPrinting, TlbInvalidation) {
    // The leaf flag shows up in the text, but the size code 3 does not.
    EXPECT_EQ(printed(TLBInvalidate::makePhysicalRange(0x80000000, 3, true)),
              "tlbinv-hyp+guest-s+ns-pa:0x0000000080000000-leaf-outer");
    EXPECT_EQ(printed(TLBInvalidate::makePhysicalAll()), "tlbinv-hyp+guest-s+ns-pa:0x0000000000000000-outer");

    // VMID and ASID are expected in decimal (0x1234 prints as 4660), addresses as sixteen hex
    // digits. The domain is left at its default, and for a TLB invalidation even that one is
    // printed, as "inner".
    TLBInvalidate guest;
    guest.exception_level = EL_GUEST;
    guest.security = SEC_NS;
    guest.vmid_valid = guest.asid_valid = guest.address_valid = guest.stage1 = true;
    guest.vmid = 12;
    guest.asid = 0x1234;
    guest.address = 0xFFFF800000001000ull;
    EXPECT_EQ(printed(guest), "tlbinv-guest-ns-vmid:12-asid:4660-va:0xffff800000001000-stage1-inner");

    // The same message is changed in place, so the VMID and address carry over. With stage 2
    // instead of stage 1 the address label turns from "va" to "ipa" and no stage word is printed.
    // The ASID still holds 0x1234, but clearing its valid flag hides it.
    guest.stage1 = false;
    guest.stage2 = true;
    guest.asid_valid = false;
    EXPECT_EQ(printed(guest), "tlbinv-guest-ns-vmid:12-ipa:0xffff800000001000-inner");

    // A message that fails validation is still printed in full behind an "ERROR-" prefix, and
    // values without a name become "<unknown>" in their usual position.
    TLBInvalidate invalid;
    invalid.exception_level = EL_HYP;
    invalid.security = 7;
    invalid.domain = 3;
    EXPECT_EQ(printed(invalid), "ERROR-tlbinv-hyp-<unknown>-<unknown>");
}

TEST(DvmPrinting, OtherKindsNameOnlyADomainOtherThanInner) {
    BranchPredictorInvalidate branch;
    EXPECT_EQ(printed(branch), "bpinv");
    branch.address_valid = true;
    branch.address = 0x2000;
    branch.domain = DOMAIN_OUTER;
    EXPECT_EQ(printed(branch), "bpinv-va:0x0000000000002000-outer");

    PhysicalInstructionCacheInvalidate physical;
    physical.security = SEC_NS;
    physical.vaindex_valid = true;
    physical.vaindex = 0xABC000;
    EXPECT_EQ(printed(physical), "ERROR-phyicinv-ns");  // an index without an address
    physical.address_valid = true;
    physical.address = 0x80000040;
    EXPECT_EQ(printed(physical), "phyicinv-ns-pa:0x0000000080000040-vaindex:0x0000000000abc000");

    VirtualInstructionCacheInvalidate virt;
    virt.exception_level = EL_GUEST;
    virt.security = SEC_S;
    virt.asid_valid = virt.address_valid = true;
    virt.asid = 7;
    virt.address = 0x4000;
    EXPECT_EQ(printed(virt), "virticinv-guest-s-asid:7-va:0x0000000000004000");
    // The VMID value is left at its default, so 0 is printed. A secure guest may not carry a VMID
    // here, hence the prefix, yet every field still appears.
    virt.vmid_valid = true;
    virt.domain = DOMAIN_OUTER;
    EXPECT_EQ(printed(virt), "ERROR-virticinv-guest-s-vmid:0-asid:7-va:0x0000000000004000-outer");

    Sync sync;
    EXPECT_EQ(printed(sync), "sync");
    sync.domain = DOMAIN_OUTER;
    EXPECT_EQ(printed(sync), "sync-outer");
    // An unnamed domain does not bring the "ERROR-" prefix for a sync.
    sync.domain = 5;
    EXPECT_EQ(printed(sync), "sync-<unknown>");
    Hint hint;
    EXPECT_EQ(printed(hint), "hint");
}

TEST(DvmPrinting, NamesFollowTheTypeField) {
    BranchPredictorInvalidate message;
    // The printed name comes from the type value, not from the C++ class of the object, so
    // overwriting the field renames the message.
    message.type = TYPE_SIMULATOR;
    EXPECT_EQ(printed(message), "simulator");
    message.type = 5;
    EXPECT_EQ(printed(message), "<unknown>");
}

TEST(DvmPrinting, NumbersLeaveTheStreamFormatAlone) {
    TLBInvalidate m;
    m.exception_level = EL_HYP;
    m.security = SEC_NS;
    m.asid_valid = true;
    m.asid = 255;
    std::ostringstream os;
    // The caller's hex base and fill must neither leak into the message nor be lost after it: the
    // ASID prints as 255, then the plain 255 as "ff" and the padded 1 as "***1".
    os << std::hex << std::setfill('*');
    os << m << ' ' << 255 << ' ' << std::setw(4) << 1;
    EXPECT_EQ(os.str(), "tlbinv-hyp-ns-asid:255-inner ff ***1");
}

TEST(DvmResponse, PrintsAndCombines) {
    EXPECT_EQ(printed(RESPONSE_OK), "ok");
    EXPECT_EQ(printed(RESPONSE_ERROR), "error");
    EXPECT_EQ(printed(static_cast<error_response_t>(1)), "<unknown>");

    // A value-initialised response is zero and must equal OK, so that combining can start from it.
    EXPECT_EQ(error_response_t{}, RESPONSE_OK);  // no recipient at all
    // The larger value wins, so both argument orders are tried.
    EXPECT_EQ(combineResponses(RESPONSE_OK, RESPONSE_ERROR), RESPONSE_ERROR);
    EXPECT_EQ(combineResponses(RESPONSE_ERROR, RESPONSE_OK), RESPONSE_ERROR);
    // Signed comparison: a negative value loses to OK.
    EXPECT_EQ(combineResponses(static_cast<error_response_t>(-1), RESPONSE_OK), RESPONSE_OK);
}

}  // namespace
}  // namespace DVM

namespace ACE {
namespace {

TEST(CoherencyOperation, NamesAndTheirEnd) {
    EXPECT_STREQ(coherencyOperationName(ReadNoSnoop), "ReadNoSnoop");
    EXPECT_STREQ(coherencyOperationName(Default), "Default");
    // The numeric values are pinned as well as the names, since an enumerator inserted earlier
    // would shift them. DebugWrite, 23, is the last named one, which makes 24 the first value to
    // give "<Error>".
    EXPECT_EQ(Default, 18u);
    EXPECT_STREQ(coherencyOperationName(DebugWrite), "DebugWrite");
    EXPECT_EQ(DebugWrite, 23u);
    EXPECT_STREQ(coherencyOperationName(24), "<Error>");
    EXPECT_STREQ(coherencyOperationName(0xFFFFFFFF), "<Error>");
}

TEST(SnoopRequestPrinting, Cases) {
    struct Case {
        uint32_t operation;
        uint64_t first, last;
        uint8_t response;
        const char* text;
    };
    // NoOperation prints its name alone, whatever the range and response hold. Otherwise PassClean
    // and Unique stand for clear bits, while DataTransfer, WasUnique and Error appear when their
    // bits are set. The last row has first above last, which is printed as the fixed range 1 to 0
    // instead of the given addresses.
    const Case cases[] = {
        {NoOperation, 0x1000, 0x103F, SNOOP_PASS_DIRTY, "<NoOperation>"},
        {ReadShared, 0x1000, 0x103F, 0,
         "[  s-0000000000001000,  s-000000000000103f]-ReadShared-PassClean-Unique"},
        // The prefix follows the first word; both words lose bits 62 and 63.
        {CleanInvalid, kSnoopNonSecureBit | 0x2000, 0x403F | (1ull << 62), SNOOP_PASS_DIRTY | SNOOP_IS_SHARED,
         "[ ns-0000000000002000, ns-000000000000403f]-CleanInvalid-PassDirty-Shared"},
        {MakeInvalid, 0x40, 0x7F, SNOOP_DATA_TRANSFER | SNOOP_ERROR | SNOOP_WAS_UNIQUE,
         "[  s-0000000000000040,  "
         "s-000000000000007f]-MakeInvalid-PassClean-Unique-DataTransfer-WasUnique-Error"},
        {24, 0x2000, 0x1000, 0, "[  s-0000000000000001,  s-0000000000000000]-<Error>-PassClean-Unique"},
    };
    for (const Case& c : cases) {
        SnoopRequest request;
        request.operation = c.operation;
        request.first = c.first;
        request.last = c.last;
        request.response = c.response;
        std::ostringstream os;
        os << request;
        EXPECT_EQ(os.str(), c.text);
    }
}

}  // namespace
}  // namespace ACE
