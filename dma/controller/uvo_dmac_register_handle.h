// One register of the bank seen without its value type: its interface, its
// stored value and its lock and callbacks. The channels and the security
// blocks reach their registers through handles; the stored value changes
// directly, past callbacks, lock and flags.
#pragma once

#include <cstdint>
#include <map>

#include "dma/regs/register.h"

class UvoDmacRegs;

namespace ns_uvo_dmac {

class RegisterHandle {
public:
    RegisterHandle() = default;
    template <typename T>
    explicit RegisterHandle(CallbackRegister<T>& reg)
        : reg_(&reg), value_(&reg.value), callbacks_(&reg.callbackState()) {}

    IRegister& reg() const { return *reg_; }
    // Through the read callback, and through the write callback or the lock.
    std::uint32_t read() const { return reg_->read(); }
    void write(std::uint32_t value) const { reg_->write(value); }
    // The reset value, whatever the lock.
    void reset() const { reg_->reset(); }

    std::uint32_t value() const { return *value_; }
    void setValue(std::uint32_t value) const { *value_ = value; }
    bool bit(unsigned position) const { return ((*value_ >> position) & 1u) != 0; }
    void setBits(std::uint32_t mask, bool on) const { *value_ = on ? (*value_ | mask) : (*value_ & ~mask); }

    bool isWriteLocked() const { return callbacks_->writeLock; }
    void setWriteLock(bool locked) const { callbacks_->writeLock = locked; }
    void setWriteCallback(WriteCallback callback) const { callbacks_->writeCallback = callback; }
    void setReadCallback(ReadCallback callback) const { callbacks_->readCallback = callback; }

private:
    IRegister* reg_ = nullptr;
    std::uint32_t* value_ = nullptr;
    CallbackState* callbacks_ = nullptr;
};

// A handle for every register of a bank, by byte offset.
class RegisterHandles {
public:
    explicit RegisterHandles(UvoDmacRegs& bank);

    // The handle of the register at `offset`; the offset must hold one.
    const RegisterHandle& at(std::uint64_t offset) const { return handles_.at(offset); }

private:
    std::map<std::uint64_t, RegisterHandle> handles_;
};

}  // namespace ns_uvo_dmac
