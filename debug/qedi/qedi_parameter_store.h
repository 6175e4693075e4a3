// The default parameter store of a debug interface: the values an instance
// was created with, by parameter id. Reads answer them; writes are refused.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace loom {

class QEDIParameterStore {
public:
    std::map<uint32_t, int64_t> integers;
    std::map<uint32_t, std::string> texts;
};

}  // namespace loom
