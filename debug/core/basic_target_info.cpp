#include "debug/core/basic_target_info.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "debug/core/release_version.h"
#include "runtime/process_exit.h"
#include "runtime/text/identifiers.h"
#include "runtime/text/string_helpers.h"

namespace {

constexpr const char* kCategoryPeripheral = "Peripheral";
constexpr const char* kCategoryCluster = "Cluster";
constexpr const char* kCategoryCore = "Core";

// One name or description of a parameter array: `format` printed with `index`.
std::string formatIndexed(const char* format, uint32_t index) {
    if (format == nullptr) return std::string();
    char buffer[quorix::kTextFieldSize];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(index));
    return buffer;
}

std::string hex64(int64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%016" PRIx64, static_cast<uint64_t>(value));
    return buffer;
}

std::string quoted(const char* text) {
    return glr::quoteCString(text, false);
}

}  // namespace

BasicTargetInfo::~BasicTargetInfo() = default;

void BasicTargetInfo::setDescription(const char* name, const char* description, const char* instancePath,
                                     const char* category, bool executesSoftware) {
    name_ = name ? name : "";
    description_ = description ? description : "";
    instancePath_ = instancePath ? instancePath : "";
    category_ = category;
    executesSoftware_ = executesSoftware;
}

void BasicTargetInfo::setInfo(const char* name, const char* description, const char* instancePath) {
    setDescription(name, description, instancePath, kCategoryPeripheral, false);
}

void BasicTargetInfo::setClusterInfo(const char* name, const char* description, const char* instancePath) {
    setDescription(name, description, instancePath, kCategoryCluster, false);
}

void BasicTargetInfo::setCoreInfo(const char* name, const char* description, const char* instancePath) {
    setDescription(name, description, instancePath, kCategoryCore, true);
}

void BasicTargetInfo::addParameter(const char* name, uint32_t dataType, const char* description,
                                   bool isRunTime, int64_t minValue, int64_t maxValue, int64_t defaultValue,
                                   const char* defaultString) {
    parameters_.push_back(std::make_unique<BasicQEDIParameter>(
        name ? name : "", dataType, description ? description : "", isRunTime ? 1u : 0u, minValue, maxValue,
        defaultValue, defaultString ? defaultString : "", nullptr));
}

void BasicTargetInfo::addBoolParameter(const char* name, bool defaultValue, bool isRunTime,
                                       const char* description) {
    addParameter(name, quorix::QEDI_PARAM_BOOL, description, isRunTime, 0, 1, defaultValue ? 1 : 0, "");
}

void BasicTargetInfo::addIntParameter(const char* name, int64_t minValue, int64_t maxValue,
                                      int64_t defaultValue, bool isRunTime, const char* description) {
    addParameter(name, quorix::QEDI_PARAM_INT, description, isRunTime, minValue, maxValue, defaultValue, "");
}

void BasicTargetInfo::addStringParameter(const char* name, const char* defaultValue, bool isRunTime,
                                         const char* description) {
    addParameter(name, quorix::QEDI_PARAM_STRING, description, isRunTime, 0, 0, 0, defaultValue);
}

void BasicTargetInfo::addIntParameterArray(uint32_t count, const char* nameFormat, int64_t minValue,
                                           int64_t maxValue, int64_t defaultValue, bool isRunTime,
                                           const char* descriptionFormat) {
    for (uint32_t i = 0; i < count; ++i)
        addIntParameter(formatIndexed(nameFormat, i).c_str(), minValue, maxValue, defaultValue, isRunTime,
                        formatIndexed(descriptionFormat, i).c_str());
}

void BasicTargetInfo::addBoolParameterArray(uint32_t count, const char* nameFormat, bool defaultValue,
                                            bool isRunTime, const char* descriptionFormat) {
    for (uint32_t i = 0; i < count; ++i)
        addBoolParameter(formatIndexed(nameFormat, i).c_str(), defaultValue, isRunTime,
                         formatIndexed(descriptionFormat, i).c_str());
}

void BasicTargetInfo::addStringParameterArray(uint32_t count, const char* nameFormat,
                                              const char* defaultValue, bool isRunTime,
                                              const char* descriptionFormat) {
    for (uint32_t i = 0; i < count; ++i)
        addStringParameter(formatIndexed(nameFormat, i).c_str(), defaultValue, isRunTime,
                           formatIndexed(descriptionFormat, i).c_str());
}

void BasicTargetInfo::ensureDescribed() {
    if (described_) return;
    // Marked first, so that a describe() asking for its own count does not
    // run describe() again.
    described_ = true;
    describe();
}

uint32_t BasicTargetInfo::getParameterCount() {
    ensureDescribed();
    return static_cast<uint32_t>(parameters_.size());
}

std::unique_ptr<quorix::QEDITargetInfo_t> BasicTargetInfo::buildTargetInfo(
    const std::string& instanceName) const {
    return std::make_unique<quorix::QEDITargetInfo_t>(
        0, name_.c_str(), instanceName.c_str(),
        version_.empty() ? loom::kReleaseVersionText : version_.c_str(), description_.c_str(),
        category_.c_str(), static_cast<uint32_t>(parameters_.size()), executesSoftware_ ? 1 : 0, 0, nullptr,
        0, nullptr, 0);
}

std::unique_ptr<quorix::QEDIParameterInfo_t[]> BasicTargetInfo::buildParameterInfos(
    const std::string& prefix) const {
    auto infos = std::make_unique<quorix::QEDIParameterInfo_t[]>(parameters_.size() + 1);
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        infos[i] = parameters_[i]->info();
        infos[i].id = firstParameterId_ + static_cast<uint32_t>(i);
        if (!prefix.empty()) copyToField1024(infos[i].name, (prefix + parameters_[i]->info().name).c_str());
    }
    return infos;
}

const quorix::QEDITargetInfo_t* BasicTargetInfo::getTargetInfo() {
    if (!targetInfo_) {
        ensureDescribed();
        targetInfo_ = buildTargetInfo(instancePath_);
    }
    return targetInfo_.get();
}

const quorix::QEDIParameterInfo_t* BasicTargetInfo::getParameterInfos() {
    if (!parameterInfos_) {
        ensureDescribed();
        parameterInfos_ = buildParameterInfos(std::string());
    }
    return parameterInfos_.get();
}

const loom::ComponentInstanceInfo& BasicTargetInfo::getFactoryEntry() {
    if (factoryEntry_.parameterInfos == nullptr) {
        factoryEntry_.targetInfo = getTargetInfo();
        factoryEntry_.parameterCount = getParameterCount();
        factoryEntry_.instancePath = instancePath_;
        factoryEntry_.extra = extra_;
        factoryEntry_.parameterInfos = getParameterInfos();
    }
    return factoryEntry_;
}

const loom::ComponentInstanceInfo& BasicTargetInfo::getCoreEntry(uint32_t core) {
    ensureDescribed();
    const std::string coreName = "cpu" + std::to_string(core);
    coreTargetInfos_.push_back(buildTargetInfo(coreName));
    loom::ComponentInstanceInfo entry;
    entry.targetInfo = coreTargetInfos_.back().get();
    entry.parameterCount = getParameterCount();
    entry.parameterInfos = getParameterInfos();
    entry.instancePath = coreName;
    entry.extra = extra_;
    coreEntries_.push_back(std::move(entry));
    return coreEntries_.back();
}

std::unique_ptr<quorix::QEDIParameterInfo_t[]> BasicTargetInfo::getPrefixedParameterInfos(
    const std::string& prefix) {
    ensureDescribed();
    return buildParameterInfos(prefix);
}

std::string BasicTargetInfo::dumpParameters() const {
    std::string text;
    for (const auto& parameter : parameters_) {
        const quorix::QEDIParameterInfo_t& info = parameter->info();
        text += "PARAMETER {\n";
        text += "        name( " + quoted(info.name) + " ),\n";
        text += "        description( " + quoted(info.description) + " ),\n";
        switch (info.dataType) {
            case 0:
            case quorix::QEDI_PARAM_STRING:
            case 0xFFFFFFFFu:
                text += "        type( string ),\n";
                text += "        default( " + quoted(info.defaultString) + " )\n";
                break;
            case quorix::QEDI_PARAM_BOOL:
                text += "        type( bool ),\n";
                text +=
                    std::string("        default( ") + (info.defaultValue != 0 ? "true" : "false") + " )\n";
                break;
            case quorix::QEDI_PARAM_INT:
                text += "        type( uint64_t ),\n";
                text += "        default( " + hex64(info.defaultValue) + " ),";
                text += "    min( " + hex64(info.minValue) + "),";
                text += "    max( " + hex64(info.maxValue) + ")\n";
                break;
            default:
                break;
        }
        text += "        } " + glr::toIdentifier(info.name) + ";\n";
    }
    return text;
}

void BasicTargetInfo::fatal(const char* text) {
    std::fprintf(stderr, "FATAL ERROR: GLINTRUN - BasicTargetInfo \"%s\"\n", text ? text : "");
    exitProcess(1);
}
