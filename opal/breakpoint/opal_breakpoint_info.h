#pragma once
// The records of the breakpoint add-on: one breakpoint, one condition that a
// component understands, one hit, and their WordJSON writers.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_writer.h"

namespace opal {
namespace r0main {

// One breakpoint, with the values breakpoint_set starts from.
struct BreakpointInfo {
    static constexpr uint64_t kNone = ~uint64_t{0};

    // Its index in the add-on's table; all ones marks a free slot.
    uint64_t bptId = kNone;
    // "code", "data", "register" or "opcode".
    std::string type;
    // code and data: the address (or range start), the range's size in bytes
    // (0: the address alone) and the memory space.
    uint64_t address = kNone;
    uint64_t size = 0;
    uint64_t spaceId = kNone;
    // register: the register's resource id.
    uint64_t rscId = kNone;
    // data and register: "r", "w", "rw", or empty when not given.
    std::string rwMode;
    bool dontStop = false;
    bool noCallback = false;
    // The client that set it; 0 when it was set by a notification.
    uint64_t instId = 0;
    // The connection that set it (see OpalReceivedRequest::owner); not sent.
    uint64_t owner = 0;
    std::map<std::string, OpalValue> conditions;
    // The client's intercept callback (an address in the client's process)
    // and its opaque value.
    bool interception = false;
    uint64_t callback = 0;
    uint64_t userData = 0;
    // opcode: the pattern, its mask and the instruction set's name.
    uint64_t pattern = 0;
    uint64_t mask = 0;
    std::string instructionSet;
};

// A condition that the component checks: its name in "conditions", the
// value type it takes ("Boolean", "NumberU64", "NumberS64", "NumberDouble"
// or "String") and the breakpoint types it applies to (empty: every type).
struct BreakpointConditionInfo {
    std::string name;
    std::string type;
    std::string description;
    std::vector<std::string> bptTypes;
};

// What a component tells handleBreakpointHit about one hit: the hit
// breakpoint first, then where and when.
struct BreakpointHitRecord {
    uint64_t bptId = BreakpointInfo::kNone;
    uint64_t time = 0;
    uint64_t pc = BreakpointInfo::kNone;
    uint64_t pcSpaceId = BreakpointInfo::kNone;
};

// The members a debugger sees, by type; neither the interception fields nor
// the action travel.
void writeBreakpointInfo(OpalWordJsonWriter& writer, const BreakpointInfo& info);
// "bptTypes" only when not empty.
void writeBreakpointConditionInfo(OpalWordJsonWriter& writer, const BreakpointConditionInfo& info);

}  // namespace r0main
}  // namespace opal
