/*
 * Loads the processor-model library, keeps its handle for later calls, and obtains a core factory
 * from a library handle the caller passes in. openCoreFactory checks the library's version before
 * it looks up or calls the factory function, so a mismatched model is refused first. Failures
 * surface as std::runtime_error.
 */
#include "runtime/core_loader.h"

#include "runtime/bool_text.h"
#include "runtime/environment.h"

#include <sstream>
#include <stdexcept>
#include <string>

namespace {

LibraryHandle g_processorLibrary = nullptr;

bool versionCheckDisabled() {
    std::string value;
    // An unset variable leaves the check on, and so does text parseBool does not recognise, since
    // that also gives false.
    if (!GLWEnvironmentVariables::try_get_env("GLINTRUN_DISABLE_VERSIONCHECK", value, true)) return false;
    return parseBool(value.c_str(), nullptr);
}

std::string versionText(const JXTModelVersion& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

void checkVersion(LibraryHandle library) {
    auto getVersion =
        reinterpret_cast<GetJXTModelVersionFunction>(findLibrarySymbol(library, "getJXTModelVersion"));
    // A library without the version function is refused even when the version check is disabled;
    // the variable only skips the comparison, which demands that all three numbers be equal.
    if (!getVersion) throw std::runtime_error("Couldn't find JXTModel version function in DLL.\n");
    JXTModelVersion found{0, 0, 0};
    getVersion(&found.major, &found.minor, &found.patch);
    if (versionCheckDisabled()) return;
    const JXTModelVersion& expected = kExpectedJXTModelVersion;
    if (found.major != expected.major || found.minor != expected.minor || found.patch != expected.patch)
        throw std::runtime_error("Version mismatch between model and core. Expected: " +
                                 versionText(expected) + " found: " + versionText(found) + "\n");
}

// One line naming the library, then the failed attempts (one per line in
// `attempts`, empty lines for skipped ones) joined by "; ".
std::string loadFailure(const std::string& attempts) {
    std::string text = std::string("cannot load the processor-model library ") + kProcessorLibraryName + ": ";
    std::istringstream lines(attempts);
    const char* separator = "";
    for (std::string line; std::getline(lines, line);) {
        // Attempts "a", "" and "b" come out as "a; b": the separator is empty until the first text
        // has been added.
        if (line.empty()) continue;
        text += separator + line;
        separator = "; ";
    }
    return text + "\n";
}

}  // namespace

LibraryHandle loadProcessorLibrary() {
    if (g_processorLibrary) return g_processorLibrary;
    std::ostringstream errors;
    LibraryHandle handle = openLibrary(reinterpret_cast<const void*>(&loadProcessorLibrary),
                                       kProcessorLibraryName, errors, false);
    if (!handle) throw std::runtime_error(loadFailure(errors.str()));
    // Stored only after a successful load, so a call that threw leaves the handle null and the
    // next call tries again.
    g_processorLibrary = handle;
    return handle;
}

velk::JXTCoreFactory* openCoreFactory(LibraryHandle library, const char* modelName) {
    if (!library) throw std::runtime_error("Failed to load JXTModel core DLL.\n");
    checkVersion(library);
    auto makeFactory = reinterpret_cast<MakeCpuFactoryFunction>(findLibrarySymbol(library, "makeCpuFactory"));
    if (!makeFactory) throw std::runtime_error("Couldn't find JXTModel core factory function in DLL.\n");
    velk::JXTCoreFactory* factory = nullptr;
    std::string error;
    // A nonzero result carries its reason in `error`; a zero result with no factory is caught
    // separately below.
    if (makeFactory(modelName, &factory, &error) != 0) throw std::runtime_error(error);
    if (!factory) throw std::runtime_error("Couldn't instantiate factory from DLL.\n");
    return factory;
}
