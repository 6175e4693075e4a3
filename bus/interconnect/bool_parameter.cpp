/*
 * Reads a boolean from a map of text parameters.
 */
#include "bus/interconnect/bool_parameter.h"

bool getBoolParameter(const loom::Params& params, const std::string& name, bool defaultValue) {
    const auto found = params.find(name);
    if (found == params.end()) return defaultValue;
    const std::string& text = found->second;
    // Matching is exact, so "False" and "no" count as true.
    return !(text.empty() || text == "false" || text == "0");
}
