// Written by hand, not generated: what tells the generated types apart in
// their factory records, their type name, category, description and version.
// Everything else in their property tables and factory records is common.
#pragma once

#include "debug/core/release_version.h"

namespace loom {

struct GeneratedTypeInfo {
    const char* typeName;
    const char* category;
    const char* description;
    const char* version = kReleaseVersionText;
};

}  // namespace loom
