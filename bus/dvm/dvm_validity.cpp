// Which field combinations make a meaningful DVM message.
#include "bus/dvm/dvm_message.h"

namespace DVM {

bool TLBInvalidate::isValid() const {
    const bool restricted = (extension & kExtensionRestricted) != 0;
    const bool byAddress = (extension & kExtensionByAddress) != 0;
    switch (exception_level) {
        case EL_HYP_GUEST:
            return security == SEC_S_NS && (extension & kExtensionPhysical) != 0;
        case EL_GUEST:
            if (security == SEC_NS) {
                // A stage 2 request has to give an address or carry the by-address bit.
                const bool stage2WithoutAddress = stage2 && !address_valid && !byAddress;
                // True when nothing narrows the request: no asid, stage or address.
                const bool unqualified = !asid_valid && !stage2 && !stage1 && !address_valid;
                // Either a vmid is given or nothing narrows the request. An asid without a vmid is
                // therefore invalid, while a message with none of these fields set is valid.
                return !stage2WithoutAddress && !restricted && (vmid_valid || unqualified);
            }
            if (security == SEC_S || security == SEC_REALM) {
                // The restricted bit counts only without stage 2; with it, just the address
                // condition is tested.
                return stage2 ? address_valid || byAddress : !restricted;
            }
            return false;
        case EL_HYP:
            // Only the vmid is ruled out at this level; asid, address and stage fields are not
            // looked at.
            return (security == SEC_S || security == SEC_NS || security == SEC_REALM) && !vmid_valid;
        case EL_MONITOR:
            return security == SEC_S;
        default:
            // An exception level not listed above is invalid, which the printed form marks with
            // "ERROR-".
            return false;
    }
}

bool PhysicalInstructionCacheInvalidate::isValid() const {
    switch (security) {
        case SEC_S:
        case SEC_NS:
        case SEC_REALM:
        case SEC_ROOT:
            // Accepts an address alone, an address with an index, or neither; only an index
            // without its address fails.
            return address_valid || !vaindex_valid;
        case SEC_S_NS:
            return !address_valid && !vaindex_valid;
        default:
            return false;
    }
}

bool VirtualInstructionCacheInvalidate::isValid() const {
    switch (exception_level) {
        case EL_HYP_GUEST:
            return (security == SEC_S_NS || security == SEC_NS) && !vmid_valid && !asid_valid &&
                   !address_valid;
        case EL_GUEST:
            if (security == SEC_S) return !vmid_valid && asid_valid && address_valid;
            // The equality demands both or neither: a vmid alone passes, as does a vmid with asid
            // and address, but not a vmid with just one of them.
            if (security == SEC_NS) return vmid_valid && asid_valid == address_valid;
            return false;
        case EL_HYP:
            return security == SEC_NS && !vmid_valid && address_valid;
        case EL_MONITOR:
            // The security value alone decides here.
            return security == SEC_S_NS || security == SEC_S || security == SEC_NS;
        default:
            return false;
    }
}

}  // namespace DVM
