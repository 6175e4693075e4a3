// Environment variables read and written under the one process-wide
// environment mutex, which every copy of this code in the process shares
// through the named singleton registry under the key "8EnvMutex".
#pragma once

#include "runtime/bool_text.h"
#include "runtime/locks.h"
#include "runtime/wait_monitor.h"

#include <stdexcept>
#include <string>

namespace loom {

class EnVarNotPresent : public std::runtime_error {
public:
    EnVarNotPresent() : std::runtime_error("environment variable not present") {}
};

}  // namespace loom

// The key of the environment mutex in the named singleton registry.
inline constexpr const char* kEnvMutexKey = "8EnvMutex";

class GLWEnvironmentVariables {
public:
    // The value; throws loom::EnVarNotPresent when the variable is not set.
    static std::string get_env(const char* name);
    // True when set (an empty value counts as set).
    static bool is_env_present(const char* name);
    // As is_env_present, but false when the environment mutex cannot be made.
    static bool is_env_present_noexcept(const char* name) noexcept;
    // True and the value in `out` when set; `out` unchanged otherwise. Takes
    // the environment mutex only when `lock` is true.
    static bool try_get_env(const char* name, std::string& out, bool lock);
    static bool set_env_nonempty(const char* name, const char* value);
    static bool unset_env(const char* name);
};

// The process-wide environment mutex: found in, or created into, the named
// singleton registry and cached by this copy of the code.
MutexHandle* environmentMutex();
