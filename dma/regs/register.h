// The register objects: Register<T> over a value type T (a loom::BitField
// layout with a static fieldTable), and CallbackRegister<T>, which adds the
// write lock and the read and write callbacks. The value type is a public
// base: its field accessors change the stored value directly, past callbacks,
// lock and flags.
//
// Every operation is compiled once, in two plain classes: RegisterCore (name,
// description, reset value, access flags, and the value reached through the
// address and field table that its register gives it) and RegisterCallbacks
// (lock and callbacks). The templates only hand their value, field table and
// callbacks to RegisterCore when they are made: what each of the 693 value
// types costs is its constructors, destructors and vtables. CallbackRegister<T>
// is instantiated explicitly in the file that declares the types (its
// constructor and destructor in register_impl.h), and Register<T> there with
// it.
#pragma once

#include <cstdint>
#include <string>

#include "dma/dumps/field_table.h"
#include "dma/regs/iregister.h"
#include "dma/regs/register_state.h"

namespace ns_uvo_dmac {

// The operations of IRegister.
class RegisterCore : public IRegister {
public:
    std::uint32_t read() const override;
    const std::string& getDescription() const override;
    const std::string& getName() const override;
    bool isPrivilegedOnly() const override;
    bool isSecureOnly() const override;
    std::uint32_t getResetValue() const override;
    void setSecureOnly(bool secureOnly) override;
    void setPrivilegedOnly(bool privilegedOnly) override;
    std::string toString() const override;
    void write(std::uint32_t value) override;
    void reset() override;

    // Replaces the name, the description and the reset value (a register
    // bank makes its registers without texts and names them from its table);
    // the stored value is left as it is.
    void describe(const char* name, const char* description, std::uint32_t resetValue);

protected:
    RegisterCore(const std::string& name, const std::string& description, std::uint32_t resetValue,
                 bool secureOnly, bool privilegedOnly, const FieldTable& fields);
    // Inline, so that a register's destructor sets no vtable of Register<T>
    // that RegisterCore's would replace: Register<T> then needs none emitted.
    ~RegisterCore() override = default;

    // The value that the operations read and write, set to the reset value;
    // the derived register gives it once its value type is built.
    void holdValue(std::uint32_t& value) {
        value_ = &value;
        value = state_.resetValue;
    }
    // The callbacks and lock that read and write go through; without them, a
    // read gives the value and a write stores it.
    void holdCallbacks(const CallbackState& callbacks) { callbacks_ = &callbacks; }

private:
    RegisterState state_;
    const FieldTable* fields_;
    std::uint32_t* value_ = nullptr;
    const CallbackState* callbacks_ = nullptr;
};

template <typename T>
class Register : public RegisterCore, public T {
public:
    Register(const std::string& name, const std::string& description, std::uint32_t resetValue,
             bool secureOnly, bool privilegedOnly)
        : RegisterCore(name, description, resetValue, secureOnly, privilegedOnly, T::fieldTable) {
        holdValue(this->value);
    }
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
};

}  // namespace ns_uvo_dmac
