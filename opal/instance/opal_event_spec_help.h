#pragma once
// The text that the event spec "help" answers with: the spec syntax with
// examples, then one line per event source with its fields and options.

#include <string>
#include <vector>

#include "opal/core/opal_value.h"
#include "opal/records/opal_event_source_info.h"

namespace opal {
namespace r0main {

std::string buildEventSpecHelpText(const std::vector<EventSourceInfo>& sources);
// An option's default as the help text shows it, by type.
std::string formatOptionDefault(const OpalValue& value);

}  // namespace r0main
}  // namespace opal
