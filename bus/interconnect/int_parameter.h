// Integer parameters of hand-written bus components.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/params.h"

// The parameter `name` of `params` as an unsigned 32-bit number ("true" in
// any case reads as 1, other texts by their 0x or 0 prefix), or
// `defaultValue` when the map has no such entry.
uint32_t getIntParameter(const loom::Params& params, const std::string& name, uint32_t defaultValue);
