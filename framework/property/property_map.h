// Operations on whole property maps: assignments, merging, and cutting out
// the share of one child or of one prefix.
#pragma once

#include <string>

#include "debug/core/params.h"

namespace loom {

// Stores "key = value" (both trimmed of blanks) when both are non-empty;
// false and nothing stored otherwise, also without '='.
bool parseAssignment(Params& map, const std::string& text);
// Writes every source entry into the target, overwriting.
void mergeProperties(Params& target, const Params& source);
// Writes every source entry under "prefix.key".
void mergePropertiesWithPrefix(Params& target, const std::string& prefix, const Params& source);
// The entries "child.rest" as "rest": only keys whose text before their
// first '.' (not at position 0) equals `child` exactly.
Params extractChildProperties(const Params& map, const std::string& child);
// The entries "prefix.rest" as "rest"; a key equal to the prefix is skipped.
Params extractPropertiesByPrefix(const Params& map, const std::string& prefix);

}  // namespace loom
