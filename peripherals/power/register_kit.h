// The register kit: register objects that carry their own name, reset value,
// access code and current value, and a map from byte offset to register
// through which a component serves every bus and debugger access. Rejected
// accesses are never transaction errors; the owner hears of them through its
// report hooks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/bitfield/bit_field.h"

namespace KitsNS {

// What bus and debugger accesses may do with a register: any code other than
// WriteOnly reads, any code other than ReadOnly writes.
enum RegisterAccess : uint32_t {
    ReadOnly = 0,
    WriteOnly = 1,
    ReadWrite = 2,
};

struct noncopyable {
    noncopyable() = default;
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
};

class RegisterBase : public noncopyable {
public:
    RegisterBase(std::string name, std::string description, uint32_t resetValue, uint32_t access)
        : description(std::move(description)),
          name(std::move(name)),
          resetValue(resetValue),
          access(access) {}

    virtual uint32_t read() = 0;
    virtual void write(uint32_t value) = 0;
    virtual void reset() = 0;
    virtual ~RegisterBase() = default;

    // Gives the register its reset value and access code, and takes the reset
    // value as its current one.
    void configure(uint32_t reset, uint32_t accessCode) {
        resetValue = reset;
        access = accessCode;
        this->reset();
    }

    std::string description;
    std::string name;
    uint32_t resetValue;
    uint32_t access;
};

// A plain stored word: writes change only the bits of `mask`, reset restores
// the whole reset value.
class RegisterMasked : public RegisterBase {
public:
    RegisterMasked(uint32_t resetValue, uint32_t mask, uint32_t access, std::string name,
                   std::string description)
        : RegisterBase(std::move(name), std::move(description), resetValue, access),
          mask(mask),
          value(resetValue) {}

    uint32_t read() override { return value; }
    void write(uint32_t v) override { value = (value & ~mask) | (v & mask); }
    void reset() override { value = resetValue; }

    uint32_t mask;
    uint32_t value;
};

// The layout of a register word: the union of its fields and the bits that
// always read as one. Register types derive from it; one instance per type.
template <uint32_t FieldMask, uint32_t FixedOnes = 0>
struct FieldWord : loom::BitField<FieldWord<FieldMask, FixedOnes>, uint32_t> {
    static constexpr uint32_t kFieldMask = FieldMask;
    static constexpr uint32_t kFixedOnes = FixedOnes;

    static constexpr uint32_t shaped(uint32_t v) { return (v & FieldMask) | FixedOnes; }
};

// A register whose value is the word of layout T: writes keep only the field
// bits and set the fixed ones.
template <class T>
class RegisterField : public RegisterBase, public T {
public:
    RegisterField(std::string name, std::string description)
        : RegisterBase(std::move(name), std::move(description), 0, ReadWrite) {}

    uint32_t read() override { return T::value; }
    void write(uint32_t v) override { T::value = T::shaped(v); }
    void reset() override { T::value = T::shaped(resetValue); }
};

// A register field whose concrete class acts on its owner after a write.
template <class Owner, class T>
class RegisterFieldWithCallback : public RegisterField<T> {
public:
    using RegisterField<T>::RegisterField;

    virtual void setOwner(Owner* o) { owner = o; }

protected:
    Owner* owner = nullptr;
};

// What the owner of a register map hears of each access.
class RegisterReports {
public:
    virtual void reportRead(uint64_t offset, uint32_t value, const std::string& name) = 0;
    virtual void reportWrite(uint64_t offset, uint32_t oldValue, uint32_t newValue,
                             const std::string& name) = 0;
    virtual void reportWriteToReadOnly(uint64_t offset) = 0;
    virtual void reportReadOfWriteOnly(uint64_t offset) = 0;
    virtual void reportUnimplemented(bool read, uint64_t offset) = 0;

protected:
    ~RegisterReports() = default;
};

// Byte offset to register, filled once while the owner is constructed; the
// registers belong to the owner.
class RegisterMap {
public:
    // In ascending offset order.
    using Entries = std::vector<std::pair<uint64_t, RegisterBase*>>;

    // False, and nothing added, when the offset already holds a register.
    bool add(uint64_t offset, RegisterBase& reg);

    // 0 for an unimplemented offset and for a write-only register.
    uint32_t readRegister(uint64_t offset, RegisterReports& reports) const;
    // The value a read would answer, without a report: what a debugger sees
    // when it asks for no side effects.
    uint32_t peekRegister(uint64_t offset) const;
    // Reported after the register's own side effects.
    void writeRegister(uint64_t offset, uint32_t value, RegisterReports& reports) const;
    // In ascending offset order.
    void resetAll() const;

    const Entries& entries() const { return entries_; }

private:
    // The first entry whose offset is not below `offset`.
    Entries::const_iterator lowerBound(uint64_t offset) const;
    // The register at `offset`, or null.
    RegisterBase* find(uint64_t offset) const;

    Entries entries_;
};

}  // namespace KitsNS
