// What a top factory may also offer: the parameters of its subtree that it
// fixes itself, so that a setting of one is refused with its reason.
#pragma once

#include <string>

namespace rvx {

class rvx_fixed_parameters {
public:
    // The value the factory writes for `path` (below the top), or null.
    virtual const char* fixed_parameter_value(const std::string& path) const = 0;

protected:
    ~rvx_fixed_parameters() = default;
};

}  // namespace rvx
