#pragma once
// What a breakpoint or an event stream is asked to do besides reporting: the
// name of an event-stream function and the stream it acts on.

#include <cstdint>
#include <string>

#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"

namespace opal {
namespace r0main {

struct BreakpointAction {
    std::string action;
    uint64_t esId = ~uint64_t{0};
};

// An Object with "action" (String, mandatory) and "esId" (NumberU64,
// optional; absentEsId when absent).
void readBreakpointAction(OpalWordJsonReader& reader, BreakpointAction& out, uint64_t absentEsId);
// The same Object; "esId" is left out when it is all ones.
void writeBreakpointAction(OpalWordJsonWriter& writer, const BreakpointAction& action);

}  // namespace r0main
}  // namespace opal
