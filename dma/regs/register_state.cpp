/*
 * Copies a register's names, reset value and access flags into its state, compiled once here
 * rather than within each register template.
 */
#include "dma/regs/register_state.h"

namespace ns_uvo_dmac {

RegisterState::RegisterState(const std::string& name, const std::string& description,
                             std::uint32_t resetValue, bool secureOnly, bool privilegedOnly)
    : name(name),
      description(description),
      resetValue(resetValue),
      secureOnly(secureOnly),
      privilegedOnly(privilegedOnly) {}

RegisterState::~RegisterState() = default;

}  // namespace ns_uvo_dmac
