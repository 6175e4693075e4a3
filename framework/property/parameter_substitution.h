// Parameter references in property texts: "$name", "${name}" and "$$" for a
// single '$'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debug/core/params.h"

namespace loom {

struct SubstitutionError {
    // The referenced parameter; empty when the reference itself is malformed.
    std::string name;
    // Index into the text as it was before any replacement.
    uint64_t position = 0;
};

// Replaces the references found from `start` on (searching up to `end`, a
// position in the text being edited) by the parameters' values; an inserted
// value is never searched again. A reference to an absent parameter stays
// in the text. Every problem is appended to `errors`. A `start` of npos or
// at or beyond the end of the text returns the text unchanged.
std::string substituteParameters(const Params& params, std::string text,
                                 std::vector<SubstitutionError>& errors, size_t start = 0,
                                 size_t end = std::string::npos);

}  // namespace loom
