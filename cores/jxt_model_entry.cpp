// The two entry points of the processor-model library.
#include "cores/tessel_core_factory.h"
#include "runtime/core_loader.h"

#include <cstring>

#define JXT_EXPORT extern "C" __attribute__((visibility("default")))

JXT_EXPORT void getJXTModelVersion(uint32_t* major, uint32_t* minor, uint32_t* patch) {
    *major = kExpectedJXTModelVersion.major;
    *minor = kExpectedJXTModelVersion.minor;
    *patch = kExpectedJXTModelVersion.patch;
}

// Returns 0 on success and 1 for an unknown or null name, leaving `*factory` untouched in that
// case. `error` may be null. The new factory is not kept here, so the caller is left holding it.
JXT_EXPORT uint32_t makeCpuFactory(const char* name, velk::JXTCoreFactory** factory, std::string* error) {
    if (!name || std::strcmp(name, velk::kTesselModelName) != 0) {
        if (error) *error = std::string("Unknown processor model '") + (name ? name : "") + "'.\n";
        return 1;
    }
    *factory = new velk::TesselCoreFactory;
    return 0;
}
