// The register objects: Register<T> over a value type T (a loom::BitField
// layout with a static fieldTable), and CallbackRegister<T>, which adds the
// write lock and the read and write callbacks. The value type is a public
// base: its field accessors change the stored value directly, past callbacks,
// lock and flags.
//
// The templates only forward to RegisterState, CallbackState and the dump
// routine. Their members are defined in register_impl.h and instantiated
// explicitly, once per value type, in the file that declares the types.
#pragma once

#include <cstdint>
#include <string>

#include "dma/regs/iregister.h"
#include "dma/regs/register_state.h"

namespace ns_uvo_dmac {

template <typename T>
class Register : public IRegister, public T {
public:
    Register(const std::string& name, const std::string& description, std::uint32_t resetValue,
             bool secureOnly, bool privilegedOnly);

    std::uint32_t read() const override;
    std::string getDescription() const override;
    std::string getName() const override;
    bool isPrivilegedOnly() const override;
    bool isSecureOnly() const override;
    std::string toString() const override;
    void write(std::uint32_t value) override;
    void reset() override;
    std::uint32_t getResetValue() const override;
    void setSecureOnly(bool secureOnly) override;
    void setPrivilegedOnly(bool privilegedOnly) override;

    // The reset value without a virtual call, for the register bank's reset.
    std::uint32_t storedResetValue() const { return state_.resetValue; }

private:
    RegisterState state_;
};

template <typename T>
class CallbackRegister : public Register<T> {
public:
    CallbackRegister(const std::string& name, const std::string& description, std::uint32_t resetValue,
                     bool secureOnly, bool privilegedOnly);
    ~CallbackRegister() override;

    std::uint32_t read() const override;
    void write(std::uint32_t value) override;

    // Each replaces the previous one; an empty callback behaves as none.
    void setWriteCallback(WriteCallback callback) { callbacks_.writeCallback = callback; }
    void setReadCallback(ReadCallback callback) { callbacks_.readCallback = callback; }
    void setWriteLock(bool locked) { callbacks_.writeLock = locked; }
    bool isWriteLocked() const { return callbacks_.writeLock; }
    // The read and write paths without a virtual call, for the register
    // bank's masked accessors.
    const CallbackState& callbackState() const { return callbacks_; }
    // The same for code that drives registers without their value type (the
    // channels reach theirs by offset): lock and callbacks, changed in place.
    CallbackState& callbackState() { return callbacks_; }

private:
    CallbackState callbacks_;
};

}  // namespace ns_uvo_dmac
