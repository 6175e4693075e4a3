// The application images of --load [INSTANCE=]FILE: loaded in command-line
// order, after the tree's first reset and before the run, each through the
// application loading of the instance's debug interface.
#pragma once

#include "framework/protocol/signature_types.h"

#include <string>
#include <vector>

namespace rvx {

// The instance (a dotted path below the top) whose image `file` is.
struct rvx_image_load {
    std::string instance;
    std::string file;

    bool operator==(const rvx_image_load& other) const {
        return instance == other.instance && file == other.file;
    }
};

inline constexpr const char* kDefaultLoadInstance = "cpu0";

// "FILE" (for cpu0) or "INSTANCE=FILE", where INSTANCE is a dotted path of
// identifiers (a text whose part before '=' is none is a file name);
// throws rvx_usage_error for an empty file or instance.
rvx_image_load parse_image_load(const std::string& text);

// Loads each image through the interface that `map` holds under
// "<top_name>.<instance>". An instance without an interface, an interface
// that does not support loading, and a load that fails print one
// "error: ..." line on standard error and end the process with status 1; a
// load during which the tree reported an error ends it with status 1 after
// that error's own line.
void load_images(const std::vector<rvx_image_load>& loads, const loom::InterfaceMap& map,
                 const std::string& top_name);

}  // namespace rvx
