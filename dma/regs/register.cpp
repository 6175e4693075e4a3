/*
 * Carries out the register operations once for all value types, on a value that lives in the
 * derived register and is reached through value_. That pointer is null until holdValue has run, so
 * read, write, reset and toString need a constructed register. Reads and writes go through the
 * callbacks when these are held, while toString shows the stored value without running the read
 * callback.
 */
#include "dma/regs/register.h"

#include "dma/dumps/register_dump.h"

namespace ns_uvo_dmac {

RegisterCore::RegisterCore(const std::string& name, const std::string& description, std::uint32_t resetValue,
                           bool secureOnly, bool privilegedOnly, const FieldTable& fields)
    : state_(name, description, resetValue, secureOnly, privilegedOnly), fields_(&fields) {}

// A new reset value reaches the stored value only at the next reset.
void RegisterCore::describe(const char* name, const char* description, std::uint32_t resetValue) {
    state_.name = name;
    state_.description = description;
    state_.resetValue = resetValue;
}

std::uint32_t RegisterCore::read() const {
    return callbacks_ != nullptr ? callbacks_->read(*value_) : *value_;
}

const std::string& RegisterCore::getDescription() const {
    return state_.description;
}

const std::string& RegisterCore::getName() const {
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

std::string RegisterCore::toString() const {
    return dumpRegister(*fields_, *value_);
}

void RegisterCore::write(std::uint32_t value) {
    if (callbacks_ != nullptr) {
        callbacks_->write(*value_, value);
    } else {
        *value_ = value;
    }
}

// Stores past the write callback and the lock; a caller that honours the lock must test it first.
void RegisterCore::reset() {
    *value_ = state_.resetValue;
}

}  // namespace ns_uvo_dmac
