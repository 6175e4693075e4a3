#pragma once
// The record of one instance as the instance registry reports it.

#include <cstdint>
#include <map>
#include <string>

#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_reader.h"

namespace opal {
namespace r0main {

struct InstanceInfo {
    uint64_t instId = 0;
    std::string instName;
    std::map<std::string, OpalValue> properties;
};

// "instId" and "instName" mandatory, "properties" an optional Object (empty
// when absent).
void readInstanceInfo(OpalWordJsonReader& reader, InstanceInfo& out);

}  // namespace r0main
}  // namespace opal
