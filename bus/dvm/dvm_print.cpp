// Printed forms of DVM messages, as traces and logs show them.
#include <ostream>

#include "bus/dvm/dvm_message.h"
#include "bus/dvm/dvm_names.h"
#include "runtime/text/print_hex.h"

namespace DVM {
namespace {

// Decimal, whatever base the stream was left in; the stream's format is kept.
void writeDvmDecimal(std::ostream& os, const char* label, uint32_t value) {
    const std::ios_base::fmtflags flags = os.flags();
    const char fill = os.fill();
    os << label << std::dec << value;
    os.flags(flags);
    os.fill(fill);
}

void writeDvmAddress(std::ostream& os, const char* label, uint64_t address) {
    // The label is written while the argument is evaluated, so it precedes the digits.
    glr::printHex64(os << label, address);
}

// An invalid message is still printed with its fields, only marked in front. The forms without
// this prefix are branch predictor, sync and hint.
void writeErrorPrefix(std::ostream& os, bool valid) {
    if (!valid) os << "ERROR-";
}

void writeDomainSuffix(std::ostream& os, uint32_t domain) {
    os << '-' << domainName(domain);
}

// Every form but the TLB one leaves the inner domain out.
void writeDomainSuffixUnlessInner(std::ostream& os, uint32_t domain) {
    // In these forms a missing suffix therefore means the inner domain.
    if (domain != DOMAIN_INNER) writeDomainSuffix(os, domain);
}

// "-vmid:", "-asid:" and "-va:"/"-ipa:" parts shared by the TLB and the
// virtual instruction-cache forms.
void writeVirtualTarget(std::ostream& os, bool vmidValid, uint32_t vmid, bool asidValid, uint32_t asid,
                        bool addressValid, const char* addressLabel, uint64_t address) {
    // Each part depends on its own flag, so a value that is not valid never shows up. With vmid 3
    // and asid 7 valid and no address, the text is "-vmid:3-asid:7".
    if (vmidValid) writeDvmDecimal(os, "-vmid:", vmid);
    if (asidValid) writeDvmDecimal(os, "-asid:", asid);
    if (addressValid) writeDvmAddress(os, addressLabel, address);
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Message& message) {
    message.print(os);
    return os;
}

void TLBInvalidate::print(std::ostream& os) const {
    writeErrorPrefix(os, isValid());
    os << messageTypeName(type) << '-' << exceptionLevelName(exception_level) << '-'
       << securityName(security);
    // Stage 2 changes only the label of the address; the value comes from the same field either
    // way.
    writeVirtualTarget(os, vmid_valid, vmid, asid_valid, asid, address_valid,
                       stage2 ? "-ipa:" : "-va:", address);
    // The extension bit alone decides here, independent of address_valid, and the value is again
    // the address field.
    if (extension & kExtensionPhysical) writeDvmAddress(os, "-pa:", address);
    if (stage1) os << "-stage1";
    if (leaf) os << "-leaf";
    writeDomainSuffix(os, domain);
}

// Prints no exception level, security or validity mark, just the type, an optional address and the
// domain.
void BranchPredictorInvalidate::print(std::ostream& os) const {
    os << messageTypeName(type);
    if (address_valid) writeDvmAddress(os, "-va:", address);
    writeDomainSuffixUnlessInner(os, domain);
}

void PhysicalInstructionCacheInvalidate::print(std::ostream& os) const {
    writeErrorPrefix(os, isValid());
    os << messageTypeName(type) << '-' << securityName(security);
    if (address_valid) {
        writeDvmAddress(os, "-pa:", address);
        // Nested because the index only accompanies an address. An index without one is rejected
        // by isValid for every security value, so such a message shows "ERROR-" and no index.
        if (vaindex_valid) writeDvmAddress(os, "-vaindex:", vaindex);
    }
    writeDomainSuffixUnlessInner(os, domain);
}

void VirtualInstructionCacheInvalidate::print(std::ostream& os) const {
    writeErrorPrefix(os, isValid());
    os << messageTypeName(type) << '-' << exceptionLevelName(exception_level) << '-'
       << securityName(security);
    // This form has no stage distinction, so the address is labelled "-va:" in all cases.
    writeVirtualTarget(os, vmid_valid, vmid, asid_valid, asid, address_valid, "-va:", address);
    writeDomainSuffixUnlessInner(os, domain);
}

void Sync::print(std::ostream& os) const {
    // Uses the constant type, as the domain is the only thing that varies in this text.
    os << messageTypeName(TYPE_SYNC);
    writeDomainSuffixUnlessInner(os, domain);
}

void Hint::print(std::ostream& os) const {
    os << messageTypeName(TYPE_HINT);
    writeDomainSuffixUnlessInner(os, domain);
}

}  // namespace DVM
