// Printed names of the DVM message codes; "<unknown>" for an unnamed code.
#pragma once

#include <cstdint>

namespace DVM {

const char* messageTypeName(uint32_t type);
const char* exceptionLevelName(uint32_t level);
const char* securityName(uint32_t security);
const char* domainName(uint32_t domain);

}  // namespace DVM
