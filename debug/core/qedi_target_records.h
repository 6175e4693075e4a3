// Records that describe a component type and a debug target. Their layouts
// are shared with the export layer and debuggers: offsets are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "debug/core/text_field.h"

namespace quorix {

// Description of a component type, published by factories.
struct QEDITargetInfo_t {
    uint32_t id = 0;
    char targetName[kTextFieldSize] = {};
    char instanceName[kTextFieldSize] = {};
    char version[kTextFieldSize] = {};
    char description[kTextFieldSize] = {};
    char classification[kTextFieldSize] = {};
    uint32_t parameterCount = 0;
    uint8_t executesSoftware = 0;
    uint32_t count2 = 0;
    char text6[kTextFieldSize] = {};
    uint32_t count3 = 0;
    char text7[kTextFieldSize] = {};
    uint8_t flag2 = 0;

    QEDITargetInfo_t() = default;
    QEDITargetInfo_t(uint32_t id, const char* targetName, const char* instanceName, const char* version,
                     const char* description, const char* classification, uint32_t parameterCount,
                     uint8_t executesSoftware, uint32_t count2, const char* text6, uint32_t count3,
                     const char* text7, uint8_t flag2);
    // Short form: id 0, no instance name, every later field zero.
    QEDITargetInfo_t(const char* targetName, const char* version, const char* description,
                     const char* classification, uint32_t parameterCount);
};

// Bytes of QEDITargetInfo_t that carry fields (the rest is tail padding).
constexpr std::size_t kTargetInfoFieldBytes = 7189;

static_assert(offsetof(QEDITargetInfo_t, targetName) == 4, "layout");
static_assert(offsetof(QEDITargetInfo_t, instanceName) == 1028, "layout");
static_assert(offsetof(QEDITargetInfo_t, version) == 2052, "layout");
static_assert(offsetof(QEDITargetInfo_t, description) == 3076, "layout");
static_assert(offsetof(QEDITargetInfo_t, classification) == 4100, "layout");
static_assert(offsetof(QEDITargetInfo_t, parameterCount) == 5124, "layout");
static_assert(offsetof(QEDITargetInfo_t, executesSoftware) == 5128, "layout");
static_assert(offsetof(QEDITargetInfo_t, count2) == 5132, "layout");
static_assert(offsetof(QEDITargetInfo_t, text6) == 5136, "layout");
static_assert(offsetof(QEDITargetInfo_t, count3) == 6160, "layout");
static_assert(offsetof(QEDITargetInfo_t, text7) == 6164, "layout");
static_assert(offsetof(QEDITargetInfo_t, flag2) == kTargetInfoFieldBytes - 1, "layout");
static_assert(sizeof(QEDITargetInfo_t) == 7192, "layout");

// Features of a debug target; each debug interface keeps one.
struct QEDITargetFeatures_t {
    char featureName[kTextFieldSize] = {};
    char featureVersion[kTextFieldSize] = {};
#define ZRK_FEATURE_NUMBER(type, name) type name = 0;
#include "debug/core/qedi_target_feature_numbers.def"
#undef ZRK_FEATURE_NUMBER
    char text3[kTextFieldSize] = {};
    char text4[kTextFieldSize] = {};
    uint8_t flagE = 0;
};

// Bytes of QEDITargetFeatures_t that carry fields; copies move this many.
constexpr std::size_t kTargetFeaturesFieldBytes = 4149;

static_assert(offsetof(QEDITargetFeatures_t, featureVersion) == 1024, "layout");
static_assert(offsetof(QEDITargetFeatures_t, reserved0) == 2048, "layout");
static_assert(offsetof(QEDITargetFeatures_t, flagA) == 2052, "layout");
static_assert(offsetof(QEDITargetFeatures_t, flagB) == 2053, "layout");
static_assert(offsetof(QEDITargetFeatures_t, resetLevelCount) == 2056, "layout");
static_assert(offsetof(QEDITargetFeatures_t, execModeCount) == 2060, "layout");
static_assert(offsetof(QEDITargetFeatures_t, reserved1) == 2064, "layout");
static_assert(offsetof(QEDITargetFeatures_t, memorySpaceCount) == 2068, "layout");
static_assert(offsetof(QEDITargetFeatures_t, registerGroupCount) == 2072, "layout");
static_assert(offsetof(QEDITargetFeatures_t, reserved2) == 2076, "layout");
static_assert(offsetof(QEDITargetFeatures_t, pcRegisterId) == 2080, "layout");
static_assert(offsetof(QEDITargetFeatures_t, supportedBreakpointTypes) == 2084, "layout");
static_assert(offsetof(QEDITargetFeatures_t, reserved3) == 2088, "layout");
static_assert(offsetof(QEDITargetFeatures_t, flagC) == 2092, "layout");
static_assert(offsetof(QEDITargetFeatures_t, extendedTargetFeatureRegisterId) == 2096, "layout");
static_assert(offsetof(QEDITargetFeatures_t, text3) == 2100, "layout");
static_assert(offsetof(QEDITargetFeatures_t, text4) == 3124, "layout");
static_assert(offsetof(QEDITargetFeatures_t, flagE) == kTargetFeaturesFieldBytes - 1, "layout");
static_assert(alignof(QEDITargetFeatures_t) == 4, "layout");

// A numbered name: execution modes and reset levels are listed this way.
struct QEDINameRecord_t {
    uint32_t number = 0;
    char name[kTextFieldSize] = {};
};

static_assert(offsetof(QEDINameRecord_t, name) == 4, "layout");
static_assert(sizeof(QEDINameRecord_t) == 1028, "layout");

}  // namespace quorix
