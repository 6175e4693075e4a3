// The constructor and destructor of CallbackRegister<T>; included only where the register
// types are instantiated explicitly.
#pragma once

#include "dma/regs/register.h"

namespace ns_uvo_dmac {

template <typename T>
CallbackRegister<T>::CallbackRegister(const std::string& name, const std::string& description,
                                      std::uint32_t resetValue, bool secureOnly, bool privilegedOnly)
    : Register<T>(name, description, resetValue, secureOnly, privilegedOnly) {
    this->holdCallbacks(callbacks_);
}

template <typename T>
CallbackRegister<T>::~CallbackRegister() = default;

}  // namespace ns_uvo_dmac
