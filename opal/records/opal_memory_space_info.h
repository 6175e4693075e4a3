#pragma once
// The description of one memory space with its access attributes, with its
// reader and writer.

#include <cstdint>
#include <map>
#include <string>

#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/records/opal_function_arg_info.h"

namespace opal {
namespace r0main {

struct MemorySpaceInfo {
    uint64_t spaceId = 0;
    std::string name;
    std::string description;
    uint64_t minAddr = 0;
    uint64_t maxAddr = ~uint64_t{0};
    uint64_t canonicalMsn = ~uint64_t{0};
    std::string endianness;
    FunctionArgInfoMap attrib;
    std::map<std::string, OpalValue> attribDefaults;
    uint64_t supportedByteWidths = ~uint64_t{0};
};

void readMemorySpaceInfo(OpalWordJsonReader& reader, MemorySpaceInfo& out);
// "spaceId" and "name" always; every other member when it differs from what
// a reader supplies for an absent one.
void writeMemorySpaceInfo(OpalWordJsonWriter& writer, const MemorySpaceInfo& info);

}  // namespace r0main
}  // namespace opal
