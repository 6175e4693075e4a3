/*
 * Runs getenv, setenv and unsetenv under one mutex, which is created or found on first use and
 * then kept in cachedEnvMutex. The accessors obtain it through environmentMutex(), except
 * try_get_env when its caller passes lock as false.
 */
#include "runtime/environment.h"

#include "runtime/singleton_registry.h"

#include <cstdlib>
#include <mutex>

namespace {

MutexHandle cachedEnvMutex = nullptr;
// Recursive because creating the registry calls environmentMutex() again on the same thread while
// this lock is held.
std::recursive_mutex envMutexCreation;

// Copies the value out, since a later setenv or unsetenv may invalidate the pointer getenv
// returned.
bool readVariable(const char* name, std::string& out) {
    const char* value = std::getenv(name);
    if (!value) return false;
    out = value;
    return true;
}

}  // namespace

MutexHandle* environmentMutex() {
    std::lock_guard<std::recursive_mutex> creation(envMutexCreation);
    if (!cachedEnvMutex) {
        // Creating the registry publishes it through set_env_nonempty, which
        // comes back here and sets up the mutex first.
        SingletonRegistry::instance();
    }
    // Tested again because the nested call made during registry creation may have filled the cache
    // already.
    if (!cachedEnvMutex) {
        auto* found = static_cast<MutexHandle>(findSingleton(kEnvMutexKey, true));
        if (!found) {
            createMutex(&found);
            registerSingleton(kEnvMutexKey, found);
        }
        cachedEnvMutex = found;
    }
    return &cachedEnvMutex;
}

std::string GLWEnvironmentVariables::get_env(const char* name) {
    std::string value;
    bool found;
    {
        NamedLockGuard guard(environmentMutex(), "GLWEnvironmentVariables::get_env");
        found = readVariable(name, value);
    }
    // Thrown after the guard's scope has ended, so the mutex is not held while the exception is
    // built.
    if (!found) throw loom::EnVarNotPresent();
    return value;
}

bool GLWEnvironmentVariables::is_env_present(const char* name) {
    NamedLockGuard guard(environmentMutex(), "GLWEnvironmentVariables::is_env_present");
    return std::getenv(name) != nullptr;
}

bool GLWEnvironmentVariables::is_env_present_noexcept(const char* name) noexcept {
    try {
        // Taking the mutex can throw, which would end the program if it left a noexcept function.
        return is_env_present(name);
    } catch (...) {
        return false;
    }
}

bool GLWEnvironmentVariables::try_get_env(const char* name, std::string& out, bool lock) {
    if (!lock) return readVariable(name, out);
    NamedLockGuard guard(environmentMutex(), "GLWEnvironmentVariables::try_get_env");
    return readVariable(name, out);
}

bool GLWEnvironmentVariables::set_env_nonempty(const char* name, const char* value) {
    NamedLockGuard guard(environmentMutex(), "GLWEnvironmentVariables::set_env_nonempty");
    return setenv(name, value, 1) == 0;
}

bool GLWEnvironmentVariables::unset_env(const char* name) {
    NamedLockGuard guard(environmentMutex(), "GLWEnvironmentVariables::unset_env");
    return unsetenv(name) == 0;
}
