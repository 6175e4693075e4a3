#include "dma/regs/register.h"

namespace ns_uvo_dmac {

RegisterCore::RegisterCore(const std::string& name, const std::string& description, std::uint32_t resetValue,
                           bool secureOnly, bool privilegedOnly)
    : state_(name, description, resetValue, secureOnly, privilegedOnly) {}

RegisterCore::~RegisterCore() = default;

void RegisterCore::describe(const char* name, const char* description, std::uint32_t resetValue) {
    state_.name = name;
    state_.description = description;
    state_.resetValue = resetValue;
}

std::string RegisterCore::getDescription() const {
    return state_.description;
}

std::string RegisterCore::getName() const {
    return state_.name;
}

bool RegisterCore::isPrivilegedOnly() const {
    return state_.privilegedOnly;
}

bool RegisterCore::isSecureOnly() const {
    return state_.secureOnly;
}

std::uint32_t RegisterCore::getResetValue() const {
    return state_.resetValue;
}

void RegisterCore::setSecureOnly(bool secureOnly) {
    state_.secureOnly = secureOnly;
}

void RegisterCore::setPrivilegedOnly(bool privilegedOnly) {
    state_.privilegedOnly = privilegedOnly;
}

}  // namespace ns_uvo_dmac
