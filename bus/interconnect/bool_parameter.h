// Boolean parameters of hand-written bus components.
#pragma once

#include <string>

#include "debug/core/params.h"

// The parameter `name` of `params`: true unless its text is "false", "0" or
// empty; `defaultValue` when the map has no such entry.
bool getBoolParameter(const loom::Params& params, const std::string& name, bool defaultValue);
