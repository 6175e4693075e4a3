// Ready-made DVM messages and the physical-address operation of a TLB
// invalidation's extension word.
#include "bus/dvm/dvm_message.h"

namespace DVM {

TLBInvalidate TLBInvalidate::makePhysicalAll() {
    TLBInvalidate message;
    message.domain = DOMAIN_OUTER;
    message.extension = kExtensionPhysical;
    return message;
}

TLBInvalidate TLBInvalidate::makePhysicalRange(uint64_t address, uint32_t sizeCode, bool leaf) {
    TLBInvalidate message = makePhysicalAll();
    message.leaf = leaf;
    message.address = address;
    // This replaces the word set by makePhysicalAll, so the physical bit is given again. Only the
    // low four bits of the size code are kept: 0x12 is stored as 2 in bits 47:44.
    message.extension =
        kExtensionPhysical | kExtensionByAddress | (uint64_t{sizeCode & 0xF} << kExtensionSizeShift);
    return message;
}

TLBInvalidate::PhysicalOperation TLBInvalidate::getPhysicalOperation() const {
    // The physical bit is tested first, so the by-address bit alone still gives PHYSICAL_NONE.
    // Leaf, size code and address are reported only for a range.
    if (!(extension & kExtensionPhysical)) return {PHYSICAL_NONE, false, 0, 0};
    if (!(extension & kExtensionByAddress)) return {PHYSICAL_ALL, false, 0, 0};
    return {PHYSICAL_RANGE, leaf, static_cast<uint32_t>((extension >> kExtensionSizeShift) & 0xF), address};
}

PhysicalInstructionCacheInvalidate PhysicalInstructionCacheInvalidate::makeForAddress(uint64_t address,
                                                                                      uint8_t space) {
    // Indexed by PhysicalAddressSpace, so the order must follow its values 0 to 3.
    constexpr uint32_t kSecurityOfSpace[] = {SEC_S, SEC_NS, SEC_ROOT, SEC_REALM};
    PhysicalInstructionCacheInvalidate message;
    message.security = space <= PAS_REALM ? kSecurityOfSpace[space] : SEC_NS;
    message.address_valid = true;
    message.address = address;
    return message;
}

PhysicalInstructionCacheInvalidate PhysicalInstructionCacheInvalidate::makeAll(int8_t space) {
    PhysicalInstructionCacheInvalidate message;
    // The space is signed here; a negative value such as -1 ends in SEC_S_NS like the secure and
    // non-secure spaces.
    message.security = space == PAS_ROOT ? SEC_ROOT : space == PAS_REALM ? SEC_REALM : SEC_S_NS;
    return message;
}

}  // namespace DVM
