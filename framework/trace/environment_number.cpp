/*
 * Looks the variable up and hands its text to strtoll with base 0; text without digits gives 0 and
 * still counts as set.
 */
#include "framework/trace/environment_number.h"

#include <cstdlib>
#include <string>

#include "runtime/environment.h"

namespace loom {

bool readEnvironmentNumber(const char* name, long long& out) {
    std::string text;
    if (!GLWEnvironmentVariables::try_get_env(name, text, true)) return false;
    out = std::strtoll(text.c_str(), nullptr, 0);
    return true;
}

}  // namespace loom
