// The register objects: Register<T> over a value type T (a loom::BitField
// layout with a static fieldTable), and CallbackRegister<T>, which adds the
// write lock and the read and write callbacks. The value type is a public
// base: its field accessors change the stored value directly, past callbacks,
// lock and flags.
//
// What does not depend on the value type lives in two plain classes, compiled
// once: RegisterCore (name, description, reset value, access flags) and
// RegisterCallbacks (lock and callbacks). The templates keep only what reads
// or writes the value; their members are defined in register_impl.h and
// instantiated explicitly, once per value type, in the file that declares the
// types (693 value types: every member here is compiled 693 times).
#pragma once

#include <cstdint>
#include <string>

#include "dma/regs/iregister.h"
#include "dma/regs/register_state.h"

namespace ns_uvo_dmac {

// The operations of IRegister that do not touch the value.
class RegisterCore : public IRegister {
public:
    std::string getDescription() const override;
    std::string getName() const override;
    bool isPrivilegedOnly() const override;
    bool isSecureOnly() const override;
    std::uint32_t getResetValue() const override;
    void setSecureOnly(bool secureOnly) override;
    void setPrivilegedOnly(bool privilegedOnly) override;

    // Replaces the name, the description and the reset value (a register
    // bank makes its registers without texts and names them from its table);
    // the stored value is left as it is.
    void describe(const char* name, const char* description, std::uint32_t resetValue);

protected:
    RegisterCore(const std::string& name, const std::string& description, std::uint32_t resetValue,
                 bool secureOnly, bool privilegedOnly);
    ~RegisterCore() override;

    RegisterState state_;
};

template <typename T>
class Register : public RegisterCore, public T {
public:
    Register(const std::string& name, const std::string& description, std::uint32_t resetValue,
             bool secureOnly, bool privilegedOnly);

    std::uint32_t read() const override;
    std::string toString() const override;
    void write(std::uint32_t value) override;
    void reset() override;
};

// The write lock and the read and write callbacks of a CallbackRegister.
class RegisterCallbacks {
public:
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

protected:
    RegisterCallbacks() = default;
    ~RegisterCallbacks() = default;

    CallbackState callbacks_;
};

template <typename T>
class CallbackRegister : public Register<T>, public RegisterCallbacks {
public:
    CallbackRegister(const std::string& name, const std::string& description, std::uint32_t resetValue,
                     bool secureOnly, bool privilegedOnly);
    ~CallbackRegister() override;

    std::uint32_t read() const override;
    void write(std::uint32_t value) override;
};

}  // namespace ns_uvo_dmac
