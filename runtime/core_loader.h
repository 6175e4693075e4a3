// Loading of the processor-model library and the version check of its
// processor factories.
#pragma once

#include "runtime/jxt_core_factory.h"
#include "runtime/layer_version.h"
#include "runtime/library_loader.h"

#include <cstdint>

// The version of the processor-model library this program is built for.
struct JXTModelVersion {
    uint32_t major;
    uint32_t minor;
    uint32_t patch;
};
inline constexpr JXTModelVersion kExpectedJXTModelVersion{ZRK_LAYER_VERSION_MAJOR, ZRK_LAYER_VERSION_MINOR,
                                                          ZRK_LAYER_VERSION_PATCH};
inline constexpr const char* kProcessorLibraryName = "libvelkjxtmodel.so";

// The library handle, opened on the first call (beside this code's module,
// beside the executable, then on the default path); throws std::runtime_error
// with one line naming the library and why each place failed, or the damaged
// file that was refused before loading.
LibraryHandle loadProcessorLibrary();

// The core factory of processor model `modelName` from the library `library`,
// after its version check (skipped when GLINTRUN_DISABLE_VERSIONCHECK reads
// as true). Throws std::runtime_error on every failure; the caller owns the
// result.
velk::JXTCoreFactory* openCoreFactory(LibraryHandle library, const char* modelName);
