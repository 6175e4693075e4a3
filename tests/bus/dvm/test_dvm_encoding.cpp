// DVM messages in their two-word form: encoding, decoding and creation.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "bus/dvm/dvm_message.h"

namespace DVM {
namespace {

std::string printed(const Message& message) {
    std::ostringstream os;
    os << message;
    return os.str();
}

// An address whose six pieces differ, so that a swapped piece shows.
constexpr uint64_t kScatteredAddress = 0x78b51234567890ull;

// Leaves the remaining fields at their defaults, so a header encoded from it shows just the level
// in bits 10 and 11 and the security in bits 8 and 9.
TLBInvalidate tlb(uint32_t level, uint32_t security) {
    TLBInvalidate message;
    message.exception_level = level;
    message.security = security;
    return message;
}

// One expected pair of words, used in both directions: as the result of encoding and as the input
// of createMessage. The factory makes a new message on each call, so no test sees another's
// changes.
struct EncodingCase {
    const char* name;
    std::function<std::unique_ptr<Message>()> make;
    uint64_t header;
    uint64_t addressWord;
};

template <typename T>
std::function<std::unique_ptr<Message>()> maker(std::function<void(T&)> fill) {
    // The fill function is copied into the closure, which outlives this call. T cannot be deduced
    // from a lambda, so callers have to name it.
    return [fill] {
        auto message = std::make_unique<T>();
        fill(*message);
        return message;
    };
}

const EncodingCase kEncodingCases[] = {
    {"tlb scattered address", maker<TLBInvalidate>([](TLBInvalidate& m) {
         m = tlb(EL_GUEST, SEC_NS);
         m.address_valid = true;
         // The low 40 bits stay in place in the address word. The bits above them, 0x78b5, are
         // spread over bit 3 of that word (0x90 becomes 0x98) and the top bytes 0xca and 0x35 of
         // the two words.
         m.address = kScatteredAddress;
     }),
     0x350000000b01ull, 0xca1234567898ull},
    {"tlb vmid, 16-bit asid, leaf, stage 1", maker<TLBInvalidate>([](TLBInvalidate& m) {
         m = tlb(EL_HYP, SEC_S);
         m.vmid_valid = m.asid_valid = m.leaf = m.stage1 = true;
         // The VMID has eight bits in the header, so 0x1A5 travels as 0xA5. The ASID is split
         // around it: 0xBE above and 0xEF below give 0xBEA5EF.
         m.vmid = 0x1A5;
         m.asid = 0xBEEF;
     }),
     0xBEA5EF0E74ull, 0},
    {"tlb both stages send stage 2",
     maker<TLBInvalidate>([](TLBInvalidate& m) { m.stage1 = m.stage2 = true; }), 0x8, 0},
    {"tlb monitor travels as 01", maker<TLBInvalidate>([](TLBInvalidate& m) { m = tlb(EL_MONITOR, SEC_S); }),
     0x600, 0},
    {"tlb realm leaves as 00", maker<TLBInvalidate>([](TLBInvalidate& m) { m = tlb(EL_GUEST, SEC_REALM); }),
     0x800, 0},
    {"tlb root leaves as 01", maker<TLBInvalidate>([](TLBInvalidate& m) { m = tlb(EL_GUEST, SEC_ROOT); }),
     0x900, 0},
    {"branch predictor", maker<BranchPredictorInvalidate>([](BranchPredictorInvalidate& m) {
         m.address_valid = true;
         // The low four bits are dropped on encoding, so 0x123F is sent as 0x1230.
         m.address = 0x123F;
     }),
     0x1001, 0x1230},
    {"branch predictor without address",
     maker<BranchPredictorInvalidate>([](BranchPredictorInvalidate& m) { m.address = 0x123F; }), 0x1000, 0},
    {"physical icache", maker<PhysicalInstructionCacheInvalidate>([](PhysicalInstructionCacheInvalidate& m) {
         m.security = SEC_NS;
         m.vaindex_valid = m.address_valid = true;
         // The index is sent shifted left by four: 0xABCD000 fills the upper half of the 32-bit
         // header as 0xABCD.
         m.vaindex = 0xABCD000;
         m.address = 0x8000000F;
     }),
     0xABCD2361ull, 0x80000000},
    {"virtual icache", maker<VirtualInstructionCacheInvalidate>([](VirtualInstructionCacheInvalidate& m) {
         m.exception_level = EL_RESERVED;
         m.security = SEC_NS;
         m.vmid_valid = m.asid_valid = m.address_valid = true;
         m.vmid = 7;
         // This kind has room for the low ASID byte alone, so 0x1234 is sent as 0x34, next to VMID
         // 0x07.
         m.asid = 0x1234;
         m.address = 0x4008;
     }),
     0x07343761ull, 0x4000},
    {"sync", maker<Sync>([](Sync& m) { m.domain = DOMAIN_OUTER; }), 0xC000, 0},
    {"hint", maker<Hint>([](Hint&) {}), 0x6000, 0},
};

TEST(DvmEncoding, EncodesEachKindIntoBothWords) {
    for (const EncodingCase& c : kEncodingCases) {
        SCOPED_TRACE(c.name);
        // A non-zero start value shows that encode overwrites the word even when the message has
        // no address.
        uint64_t addressWord = 0xDEAD;
        EXPECT_EQ(c.make()->encode(addressWord), c.header);
        EXPECT_EQ(addressWord, c.addressWord);
    }
}

// What a decoded message reads back: encoding it again gives the same words.
TEST(DvmEncoding, CreatedMessagesEncodeToTheWordsTheyCameFrom) {
    for (const EncodingCase& c : kEncodingCases) {
        SCOPED_TRACE(c.name);
        // The words are compared and not the fields, because encoding loses some: a VMID of 0x1A5
        // comes back as 0xA5.
        std::unique_ptr<Message> message(createMessage(c.header, c.addressWord));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->type, c.make()->type);
        // The domain is not part of the words. Even the sync that was made with DOMAIN_OUTER comes
        // back as inner.
        EXPECT_EQ(message->domain, DOMAIN_INNER);
        uint64_t addressWord = 0;
        EXPECT_EQ(message->encode(addressWord), c.header);
        EXPECT_EQ(addressWord, c.addressWord);
    }
}

TEST(DvmEncoding, TlbDecodeRebuildsTheFields) {
    TLBInvalidate m;
    // Joins two table cases: the header with VMID and ASID, the high address bits from 0x35, and
    // bit 0 (0x75 instead of 0x74) to mark the address as valid.
    m.decode(0xBEA5EF0E75ull | 0x350000000000ull, 0xca1234567898ull);
    EXPECT_EQ(m.exception_level, EL_HYP);
    EXPECT_EQ(m.security, SEC_S);
    EXPECT_TRUE(m.vmid_valid && m.asid_valid && m.leaf && m.stage1 && m.address_valid);
    EXPECT_FALSE(m.stage2);
    EXPECT_EQ(m.vmid, 0xA5u);
    EXPECT_EQ(m.asid, 0xBEEFu);
    EXPECT_EQ(m.address, kScatteredAddress);
}

TEST(DvmEncoding, CodesWithoutTwoBitFormsComeBackAsOthers) {
    struct Case {
        uint32_t level, security, decodedLevel, decodedSecurity;
    };
    // Realm is sent as 00 and root as 01, which read back as SEC_S_NS and SEC_RESERVED. Level 01
    // stands for both monitor and reserved, and the TLB decoder chooses monitor.
    const Case cases[] = {
        {EL_GUEST, SEC_REALM, EL_GUEST, SEC_S_NS},
        {EL_GUEST, SEC_ROOT, EL_GUEST, SEC_RESERVED},
        {EL_RESERVED, SEC_S, EL_MONITOR, SEC_S},
    };
    for (const Case& c : cases) {
        uint64_t addressWord = 0;
        TLBInvalidate decoded;
        // The two arguments may be evaluated in either order. That does not matter here, since
        // without a valid address encode writes 0 over the 0 already there.
        decoded.decode(tlb(c.level, c.security).encode(addressWord), addressWord);
        EXPECT_EQ(decoded.exception_level, c.decodedLevel);
        EXPECT_EQ(decoded.security, c.decodedSecurity);
    }
    // The virtual instruction cache decoder reads the same level code 01 as EL_RESERVED.
    VirtualInstructionCacheInvalidate icache;
    icache.exception_level = EL_RESERVED;
    uint64_t addressWord = 0;
    VirtualInstructionCacheInvalidate decoded;
    decoded.decode(icache.encode(addressWord), addressWord);
    EXPECT_EQ(decoded.exception_level, EL_RESERVED);
}

TEST(DvmEncoding, FieldsWhoseValidBitIsClearKeepTheirValues) {
    TLBInvalidate m;
    m.vmid = 9;
    m.asid = 0x4321;
    m.address = 0x5000;
    // A header of 0 clears each valid bit, so the address word is ignored. Whoever decodes into a
    // used message must check the valid flags before trusting a field.
    m.decode(0, 0xFFFFFFFF);
    EXPECT_EQ(m.vmid, 9u);
    EXPECT_EQ(m.asid, 0x4321u);
    EXPECT_EQ(m.address, 0x5000u);
}

TEST(DvmEncoding, PhysicalIcacheVirtualIndexNeedsBothBits) {
    PhysicalInstructionCacheInvalidate m;
    m.decode(0x2020 | 0x12340000, 0x8000000F);  // bit 5 alone is no virtual index
    EXPECT_FALSE(m.vaindex_valid);
    EXPECT_EQ(m.vaindex, 0u);
    // Bits 5 and 6 together announce the index, and 0x12340000 shifted right by four gives
    // 0x1234000. Bit 0 makes the address valid.
    m.decode(0x2061 | 0x12340000, 0x8000000F);
    EXPECT_EQ(m.vaindex, 0x1234000u);
    EXPECT_EQ(m.address, 0x8000000Fu);  // the whole word
}

TEST(DvmEncoding, CreateMessageReturnsNullForTypesFiveAndSeven) {
    EXPECT_EQ(createMessage(0x5000, 0), nullptr);
    // The type sits in bits 12 to 14; the low bits set here must not influence the choice.
    EXPECT_EQ(createMessage(0x7000 | 0xF, 0), nullptr);
}

TEST(DvmEncoding, ExtensionWordDoesNotTravel) {
    // The range form needs its extension word, but encode yields just the header and the address
    // word. The receiver therefore gets extension 0, and the message counts as invalid and prints
    // with an ERROR prefix.
    const TLBInvalidate sent = TLBInvalidate::makePhysicalRange(0x80000000, 3, true);
    uint64_t addressWord = 0;
    const uint64_t header = sent.encode(addressWord);
    std::unique_ptr<Message> received(createMessage(header, addressWord));
    auto* tlbReceived = dynamic_cast<TLBInvalidate*>(received.get());
    ASSERT_NE(tlbReceived, nullptr);
    EXPECT_EQ(tlbReceived->extension, 0u);
    EXPECT_EQ(tlbReceived->domain, DOMAIN_INNER);
    EXPECT_FALSE(tlbReceived->isValid());
    EXPECT_EQ(printed(*received), "ERROR-tlbinv-hyp+guest-s+ns-leaf-inner");
}

}  // namespace
}  // namespace DVM
