// DVM messages: the maintenance operations (TLB, branch-predictor and
// instruction-cache invalidation, synchronisation, hints) that processors
// broadcast, in object form and as a header word with an address word.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace DVM {

// `Message::type`.
enum MessageType : uint32_t {
    TYPE_TLB_INVALIDATE = 0,
    TYPE_BRANCH_PREDICTOR_INVALIDATE = 1,
    TYPE_PHYSICAL_ICACHE_INVALIDATE = 2,
    TYPE_VIRTUAL_ICACHE_INVALIDATE = 3,
    TYPE_SYNC = 4,
    TYPE_HINT = 6,
    TYPE_SIMULATOR = 10000,  // reserved for messages between simulation components
};

// `exception_level`.
enum ExceptionLevel : uint32_t {
    EL_HYP_GUEST = 0,
    EL_RESERVED = 1,
    EL_GUEST = 2,
    EL_HYP = 3,
    EL_MONITOR = 4,
};

// `security`.
enum Security : uint32_t {
    SEC_S_NS = 0,
    SEC_RESERVED = 1,
    SEC_S = 2,
    SEC_NS = 3,
    SEC_REALM = 4,
    SEC_ROOT = 5,
};

// `Message::domain`.
enum Domain : uint32_t {
    DOMAIN_INNER = 0,
    DOMAIN_OUTER = 1,
};

// Physical address spaces of the instruction-cache construction helpers.
enum PhysicalAddressSpace : uint8_t {
    PAS_SECURE = 0,
    PAS_NON_SECURE = 1,
    PAS_ROOT = 2,
    PAS_REALM = 3,
};

// The base of every message. The type alone identifies the class. Messages
// are owned by their creator; recipients neither change nor delete them.
class Message {
public:
    virtual ~Message() = default;
    // Writes the printed form; an invalid message's form begins "ERROR-".
    virtual void print(std::ostream& os) const = 0;
    // Returns the header word and stores the address word (0 when the
    // message carries no address). The domain and a TLB invalidation's
    // `extension` do not travel.
    virtual uint64_t encode(uint64_t& addressWord) const = 0;
    virtual void decode(uint64_t header, uint64_t addressWord) = 0;

    uint32_t type;
    uint32_t domain;

protected:
    Message(uint32_t messageType, uint32_t messageDomain) : type(messageType), domain(messageDomain) {}
};

std::ostream& operator<<(std::ostream& os, const Message& message);

// A new message of the kind that bits 14:12 of the header name, domain inner,
// with both words decoded into it; null for the type codes 5 and 7.
Message* createMessage(uint64_t header, uint64_t addressWord);

class TLBInvalidate : public Message {
public:
    // Bits of `extension`.
    static constexpr uint64_t kExtensionByAddress = 1ull << 0;
    static constexpr uint64_t kExtensionPhysical = 1ull << 1;
    static constexpr unsigned kExtensionSizeShift = 44;
    static constexpr uint64_t kExtensionRestricted = 1ull << 63;

    enum PhysicalOperationKind : uint32_t { PHYSICAL_NONE = 0, PHYSICAL_RANGE = 1, PHYSICAL_ALL = 2 };
    struct PhysicalOperation {
        uint32_t kind;
        bool leaf;
        uint32_t sizeCode;
        uint64_t address;
    };

    TLBInvalidate() : Message(TYPE_TLB_INVALIDATE, DOMAIN_INNER) {}

    // Invalidates all physical-address based entries.
    static TLBInvalidate makePhysicalAll();
    // Invalidates the physical range at `address` whose size code takes bits
    // 44-47 of `extension`; `address_valid` stays false.
    static TLBInvalidate makePhysicalRange(uint64_t address, uint32_t sizeCode, bool leaf);
    PhysicalOperation getPhysicalOperation() const;

    bool isValid() const;
    void print(std::ostream& os) const override;
    uint64_t encode(uint64_t& addressWord) const override;
    void decode(uint64_t header, uint64_t addressWord) override;

    uint32_t exception_level = EL_HYP_GUEST;
    uint32_t security = SEC_S_NS;
    bool vmid_valid = false;
    bool asid_valid = false;
    bool leaf = false;
    bool stage2 = false;
    bool stage1 = false;
    bool address_valid = false;
    uint32_t asid = 0;  // 16 bits significant
    uint32_t vmid = 0;  // 8 bits significant
    uint64_t address = 0;
    uint64_t extension = 0;
};

class BranchPredictorInvalidate : public Message {
public:
    BranchPredictorInvalidate() : Message(TYPE_BRANCH_PREDICTOR_INVALIDATE, DOMAIN_INNER) {}

    bool isValid() const { return true; }
    void print(std::ostream& os) const override;
    uint64_t encode(uint64_t& addressWord) const override;
    void decode(uint64_t header, uint64_t addressWord) override;

    bool address_valid = false;
    uint64_t address = 0;  // virtual address, low four bits clear
};

class PhysicalInstructionCacheInvalidate : public Message {
public:
    PhysicalInstructionCacheInvalidate() : Message(TYPE_PHYSICAL_ICACHE_INVALIDATE, DOMAIN_INNER) {}

    // Domain inner, security from the space (above 3: ns), address given.
    static PhysicalInstructionCacheInvalidate makeForAddress(uint64_t address, uint8_t space);
    // Domain inner, security root or realm for those spaces, else s+ns.
    static PhysicalInstructionCacheInvalidate makeAll(int8_t space);

    bool isValid() const;
    void print(std::ostream& os) const override;
    uint64_t encode(uint64_t& addressWord) const override;
    void decode(uint64_t header, uint64_t addressWord) override;

    uint32_t security = SEC_S_NS;
    bool address_valid = false;
    bool vaindex_valid = false;
    uint64_t address = 0;
    uint64_t vaindex = 0;  // bits 27:12 significant
};

class VirtualInstructionCacheInvalidate : public Message {
public:
    VirtualInstructionCacheInvalidate() : Message(TYPE_VIRTUAL_ICACHE_INVALIDATE, DOMAIN_INNER) {}

    bool isValid() const;
    void print(std::ostream& os) const override;
    uint64_t encode(uint64_t& addressWord) const override;
    void decode(uint64_t header, uint64_t addressWord) override;

    uint32_t exception_level = EL_HYP_GUEST;
    uint32_t security = SEC_S_NS;
    bool vmid_valid = false;
    bool asid_valid = false;
    bool address_valid = false;
    uint32_t vmid = 0;     // 8 bits significant
    uint32_t asid = 0;     // 8 bits significant
    uint64_t address = 0;  // virtual address, low four bits clear
};

class Sync : public Message {
public:
    Sync() : Message(TYPE_SYNC, DOMAIN_INNER) {}

    bool isValid() const { return true; }
    void print(std::ostream& os) const override;
    uint64_t encode(uint64_t& addressWord) const override;
    void decode(uint64_t header, uint64_t addressWord) override;
};

class Hint : public Message {
public:
    Hint() : Message(TYPE_HINT, DOMAIN_INNER) {}

    bool isValid() const { return true; }
    void print(std::ostream& os) const override;
    uint64_t encode(uint64_t& addressWord) const override;
    void decode(uint64_t header, uint64_t addressWord) override;
};

}  // namespace DVM
