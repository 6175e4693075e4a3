// One register of a bank seen without its value type: its interface, its
// stored value and its lock and callbacks. The bank names and resets its
// registers through handles, and so the channels and the security blocks
// reach theirs; the stored value changes directly, past callbacks, lock and
// flags.
#pragma once

#include <cstdint>

#include "dma/regs/register.h"

namespace ns_uvo_dmac {

class RegisterHandle {
public:
    RegisterHandle() = default;
    template <typename T>
    explicit RegisterHandle(CallbackRegister<T>& reg) : RegisterHandle(reg, reg.value, reg.callbackState()) {}

    RegisterCore& reg() const { return *reg_; }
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
    // Out of line: a bank's handles are made by the hundred in one function,
    // which the compiler would otherwise spend seconds vectorising.
    RegisterHandle(RegisterCore& reg, std::uint32_t& value, CallbackState& callbacks);

    RegisterCore* reg_ = nullptr;
    std::uint32_t* value_ = nullptr;
    CallbackState* callbacks_ = nullptr;
};

}  // namespace ns_uvo_dmac
