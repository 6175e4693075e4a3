// The two-word form of DVM messages: a header word and an address word.
#include <memory>

#include "bus/dvm/dvm_message.h"

namespace DVM {
namespace {

// Header word bits shared by several kinds.
constexpr uint64_t kHeaderAddressValid = 1ull << 0;
constexpr unsigned kHeaderStageShift = 2;  // bits 3:2
constexpr uint64_t kHeaderStage1 = 1;
constexpr uint64_t kHeaderStage2 = 2;
constexpr uint64_t kHeaderLeaf = 1ull << 4;
constexpr uint64_t kHeaderAsidValid = 1ull << 5;
// Bits 5 and 6 are separate ASID and VMID flags in TLB and virtual instruction-cache messages but
// one joint flag in physical instruction-cache messages, so the type must be known before they are
// read.
constexpr uint64_t kHeaderVaIndexValid = 3ull << 5;  // bits 6:5 both set
constexpr uint64_t kHeaderVmidValid = 1ull << 6;
constexpr unsigned kHeaderSecurityShift = 8;         // bits 9:8
constexpr unsigned kHeaderExceptionLevelShift = 10;  // bits 11:10
constexpr unsigned kHeaderTypeShift = 12;            // bits 14:12
constexpr uint64_t kHeaderSyncBit = 1ull << 15;
constexpr unsigned kHeaderAsidLowShift = 16;   // bits 23:16
// Covers the same bits as the low ASID byte and the VMID, which works because no message kind
// writes both.
constexpr unsigned kHeaderVaIndexShift = 16;   // bits 31:16
constexpr unsigned kHeaderVmidShift = 24;      // bits 31:24
constexpr unsigned kHeaderAsidHighShift = 32;  // bits 39:32
constexpr uint64_t kLowFourBits = 0xF;

// The mask applies after the shift, so it states the field's width: shift 40 with mask 0xF reads
// bits 43:40.
uint64_t dvmField(uint64_t word, unsigned shift, uint64_t mask) {
    return (word >> shift) & mask;
}

// The type is not masked and must fit three bits, or it would spill into the sync bit and beyond.
uint64_t typeBits(MessageType type) {
    return uint64_t{type} << kHeaderTypeShift;
}

uint64_t securityBits(uint32_t security) {
    return uint64_t{security & 3} << kHeaderSecurityShift;
}
uint32_t securityFromHeader(uint64_t header) {
    return static_cast<uint32_t>(dvmField(header, kHeaderSecurityShift, 3));
}

// An invalid VMID leaves both flag and field zero. A valid one is cut to eight bits, so 0x1A5
// travels as 0xA5.
uint64_t vmidBits(bool valid, uint32_t vmid) {
    return valid ? kHeaderVmidValid | (uint64_t{vmid & 0xFF} << kHeaderVmidShift) : 0;
}
// Covers the low byte only; TLBInvalidate::encode adds the high byte itself.
uint64_t asidLowBits(bool valid, uint32_t asid) {
    return valid ? kHeaderAsidValid | (uint64_t{asid & 0xFF} << kHeaderAsidLowShift) : 0;
}

// Branch-predictor and instruction-cache messages carry the address with its
// low four bits cleared.
uint64_t encodeAlignedAddress(bool valid, uint64_t address, uint64_t& addressWord) {
    // The address word is written in both cases, so no earlier value of the caller's variable
    // survives. A valid 0x1237 goes out as 0x1230.
    addressWord = valid ? address & ~kLowFourBits : 0;
    return valid ? kHeaderAddressValid : 0;
}

// TLB addresses are spread over both words.
struct TlbAddressPiece {
    // A piece starts at addressShift in the address and at wordShift in the header or address
    // word; the mask gives its width once shifted down.
    unsigned addressShift;
    uint64_t mask;
    bool inHeader;
    unsigned wordShift;
};
// Encoding and decoding both walk this table, which keeps them inverse to each other. Pieces must
// not overlap within a word or meet other header fields: those in the header start at bit 40
// because the high ASID byte ends at 39. Address bits 3:0 and 63:57 have no row and do not travel.
// For example, address bit 45 goes to header bit 40, while bit 41 goes to bit 40 of the address
// word.
constexpr TlbAddressPiece kTlbAddressPieces[] = {
    {4, 0xFFFFFFFFFull, false, 4},  // bits 39:4
    {40, 0x1, false, 3},            // bit 40
    {41, 0xF, false, 40},           // bits 44:41
    {45, 0xF, true, 40},            // bits 48:45
    {49, 0xF, false, 44},           // bits 52:49
    {53, 0xF, true, 44},            // bits 56:53
};

// The wire has two bits for the exception level: monitor travels as 01.
uint64_t tlbExceptionLevelBits(uint32_t level) {
    // EL_MONITOR is 4, which the mask alone would turn into 0, the code of EL_HYP_GUEST.
    const uint64_t wire = level == EL_MONITOR ? 1 : level & 3;
    return wire << kHeaderExceptionLevelShift;
}
// Indexed by the two wire bits; 1 reads back as EL_MONITOR.
constexpr uint32_t kTlbExceptionLevelFromWire[] = {EL_HYP_GUEST, EL_MONITOR, EL_GUEST, EL_HYP};

}  // namespace

uint64_t TLBInvalidate::encode(uint64_t& addressWord) const {
    uint64_t header = typeBits(TYPE_TLB_INVALIDATE) | tlbExceptionLevelBits(exception_level) |
                      securityBits(security) | vmidBits(vmid_valid, vmid) | asidLowBits(asid_valid, asid);
    // ASID 0x1234 sends 0x34 in bits 23:16 and 0x12 in bits 39:32.
    if (asid_valid) header |= uint64_t{(asid >> 8) & 0xFF} << kHeaderAsidHighShift;
    // The field holds one stage value, and stage2 takes precedence when both flags are set. With
    // neither set it stays 0.
    if (stage2) {
        header |= kHeaderStage2 << kHeaderStageShift;
    } else if (stage1) {
        header |= kHeaderStage1 << kHeaderStageShift;
    }
    if (leaf) header |= kHeaderLeaf;
    // Cleared first because the loop below only ORs pieces in, and so that a message without an
    // address yields 0.
    addressWord = 0;
    if (address_valid) {
        header |= kHeaderAddressValid;
        for (const TlbAddressPiece& piece : kTlbAddressPieces) {
            const uint64_t bits = dvmField(address, piece.addressShift, piece.mask) << piece.wordShift;
            (piece.inHeader ? header : addressWord) |= bits;
        }
    }
    return header;
}

// A VMID, ASID or address whose valid bit is clear keeps its previous value, which is the default
// in a message fresh from createMessage. The domain and extension are left alone.
void TLBInvalidate::decode(uint64_t header, uint64_t addressWord) {
    exception_level = kTlbExceptionLevelFromWire[dvmField(header, kHeaderExceptionLevelShift, 3)];
    security = securityFromHeader(header);
    vmid_valid = (header & kHeaderVmidValid) != 0;
    if (vmid_valid) vmid = static_cast<uint32_t>(dvmField(header, kHeaderVmidShift, 0xFF));
    asid_valid = (header & kHeaderAsidValid) != 0;
    if (asid_valid) {
        // The shift binds tighter than the OR, so only the high byte moves up by eight.
        asid = static_cast<uint32_t>(dvmField(header, kHeaderAsidLowShift, 0xFF) |
                                     dvmField(header, kHeaderAsidHighShift, 0xFF) << 8);
    }
    leaf = (header & kHeaderLeaf) != 0;
    // Stage values 0 and 3 clear both flags.
    const uint64_t stage = dvmField(header, kHeaderStageShift, 3);
    stage2 = stage == kHeaderStage2;
    stage1 = stage == kHeaderStage1;
    address_valid = (header & kHeaderAddressValid) != 0;
    if (address_valid) {
        // The pieces are ORed in, so bits of an earlier address would otherwise remain.
        address = 0;
        for (const TlbAddressPiece& piece : kTlbAddressPieces) {
            const uint64_t word = piece.inHeader ? header : addressWord;
            address |= dvmField(word, piece.wordShift, piece.mask) << piece.addressShift;
        }
    }
}

uint64_t BranchPredictorInvalidate::encode(uint64_t& addressWord) const {
    // The helper stores the address word as a side effect and returns just the valid bit for the
    // header.
    return typeBits(TYPE_BRANCH_PREDICTOR_INVALIDATE) |
           encodeAlignedAddress(address_valid, address, addressWord);
}

void BranchPredictorInvalidate::decode(uint64_t header, uint64_t addressWord) {
    address_valid = (header & kHeaderAddressValid) != 0;
    if (address_valid) address = addressWord & ~kLowFourBits;
}

uint64_t PhysicalInstructionCacheInvalidate::encode(uint64_t& addressWord) const {
    uint64_t header = typeBits(TYPE_PHYSICAL_ICACHE_INVALIDATE) | securityBits(security);
    // Only bits 27:12 of the index travel: 0x0ABCD000 puts 0xABCD in header bits 31:16.
    if (vaindex_valid) header |= kHeaderVaIndexValid | (dvmField(vaindex, 12, 0xFFFF) << kHeaderVaIndexShift);
    return header | encodeAlignedAddress(address_valid, address, addressWord);
}

void PhysicalInstructionCacheInvalidate::decode(uint64_t header, uint64_t addressWord) {
    security = securityFromHeader(header);
    // Both bits must be set; either one alone does not mark an index as present.
    vaindex_valid = (header & kHeaderVaIndexValid) == kHeaderVaIndexValid;
    if (vaindex_valid) vaindex = dvmField(header, kHeaderVaIndexShift, 0xFFFF) << 12;
    address_valid = (header & kHeaderAddressValid) != 0;
    if (address_valid) address = addressWord;
}

uint64_t VirtualInstructionCacheInvalidate::encode(uint64_t& addressWord) const {
    // The ASID has eight bits here, unlike in a TLB invalidation, so no high byte is added.
    const uint64_t header = typeBits(TYPE_VIRTUAL_ICACHE_INVALIDATE) |
                            (uint64_t{exception_level & 3} << kHeaderExceptionLevelShift) |
                            securityBits(security) | vmidBits(vmid_valid, vmid) |
                            asidLowBits(asid_valid, asid);
    return header | encodeAlignedAddress(address_valid, address, addressWord);
}

void VirtualInstructionCacheInvalidate::decode(uint64_t header, uint64_t addressWord) {
    exception_level = static_cast<uint32_t>(dvmField(header, kHeaderExceptionLevelShift, 3));
    security = securityFromHeader(header);
    vmid_valid = (header & kHeaderVmidValid) != 0;
    if (vmid_valid) vmid = static_cast<uint32_t>(dvmField(header, kHeaderVmidShift, 0xFF));
    asid_valid = (header & kHeaderAsidValid) != 0;
    if (asid_valid) asid = static_cast<uint32_t>(dvmField(header, kHeaderAsidLowShift, 0xFF));
    address_valid = (header & kHeaderAddressValid) != 0;
    if (address_valid) address = addressWord & ~kLowFourBits;
}

uint64_t Sync::encode(uint64_t& addressWord) const {
    addressWord = 0;
    return typeBits(TYPE_SYNC) | kHeaderSyncBit;
}

// The constructor has already set the type and the message has no other content, so both words are
// ignored.
void Sync::decode(uint64_t, uint64_t) {}

uint64_t Hint::encode(uint64_t& addressWord) const {
    addressWord = 0;
    return typeBits(TYPE_HINT);
}

void Hint::decode(uint64_t, uint64_t) {}

Message* createMessage(uint64_t header, uint64_t addressWord) {
    std::unique_ptr<Message> message;
    // The mask leaves out the sync bit: header 0xC000 gives 12 & 7 = 4, which selects Sync.
    switch (dvmField(header, kHeaderTypeShift, 7)) {
        case TYPE_TLB_INVALIDATE:
            message = std::make_unique<TLBInvalidate>();
            break;
        case TYPE_BRANCH_PREDICTOR_INVALIDATE:
            message = std::make_unique<BranchPredictorInvalidate>();
            break;
        case TYPE_PHYSICAL_ICACHE_INVALIDATE:
            message = std::make_unique<PhysicalInstructionCacheInvalidate>();
            break;
        case TYPE_VIRTUAL_ICACHE_INVALIDATE:
            message = std::make_unique<VirtualInstructionCacheInvalidate>();
            break;
        case TYPE_SYNC:
            message = std::make_unique<Sync>();
            break;
        case TYPE_HINT:
            message = std::make_unique<Hint>();
            break;
        default:
            return nullptr;
    }
    message->decode(header, addressWord);
    // Ownership passes to the caller, who can delete the message through the base pointer because
    // Message has a virtual destructor.
    return message.release();
}

}  // namespace DVM
