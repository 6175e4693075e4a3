// The members of Register<T> and CallbackRegister<T>; included only where the
// register types are instantiated explicitly.
#pragma once

#include "dma/dumps/register_dump.h"
#include "dma/regs/register.h"

namespace ns_uvo_dmac {

template <typename T>
Register<T>::Register(const std::string& name, const std::string& description, std::uint32_t resetValue,
                      bool secureOnly, bool privilegedOnly)
    : RegisterCore(name, description, resetValue, secureOnly, privilegedOnly) {
    this->value = resetValue;
}

template <typename T>
std::uint32_t Register<T>::read() const {
    return this->value;
}

template <typename T>
std::string Register<T>::toString() const {
    return dumpRegister(T::fieldTable, this->value);
}

template <typename T>
void Register<T>::write(std::uint32_t value) {
    this->value = value;
}

template <typename T>
void Register<T>::reset() {
    this->value = state_.resetValue;
}

template <typename T>
CallbackRegister<T>::CallbackRegister(const std::string& name, const std::string& description,
                                      std::uint32_t resetValue, bool secureOnly, bool privilegedOnly)
    : Register<T>(name, description, resetValue, secureOnly, privilegedOnly) {}

template <typename T>
CallbackRegister<T>::~CallbackRegister() = default;

template <typename T>
std::uint32_t CallbackRegister<T>::read() const {
    return callbacks_.read(this->value);
}

template <typename T>
void CallbackRegister<T>::write(std::uint32_t value) {
    callbacks_.write(this->value, value);
}

}  // namespace ns_uvo_dmac
