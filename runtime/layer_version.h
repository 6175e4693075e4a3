// The version of the export layer, which the generated component types carry
// and the processor-model library must match. Every version text and check
// reads it from here.
#pragma once

#define ZRK_LAYER_VERSION_MAJOR 11
#define ZRK_LAYER_VERSION_MINOR 22
#define ZRK_LAYER_VERSION_PATCH 38

#define ZRK_LAYER_VERSION_STRINGIFY_(x) #x
#define ZRK_LAYER_VERSION_STRINGIFY(x) ZRK_LAYER_VERSION_STRINGIFY_(x)

inline constexpr const char* kLayerVersionText =
    ZRK_LAYER_VERSION_STRINGIFY(ZRK_LAYER_VERSION_MAJOR) "." ZRK_LAYER_VERSION_STRINGIFY(
        ZRK_LAYER_VERSION_MINOR) "." ZRK_LAYER_VERSION_STRINGIFY(ZRK_LAYER_VERSION_PATCH);
