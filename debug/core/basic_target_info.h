// The description of a hand-written framework component type: name,
// category and parameters, from which the type's records and factory entry
// are built once, on first use. A subclass fills it in describe().
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "debug/core/component_instance_info.h"
#include "debug/core/qedi_parameter.h"
#include "debug/core/qedi_records.h"

class BasicTargetInfo {
public:
    BasicTargetInfo() = default;
    BasicTargetInfo(const BasicTargetInfo&) = delete;
    BasicTargetInfo& operator=(const BasicTargetInfo&) = delete;
    virtual ~BasicTargetInfo();

    // Calls setInfo (or a variant) once, then one add operation per parameter.
    virtual void describe() = 0;

    // Category "Peripheral"; `instancePath` may be null.
    void setInfo(const char* name, const char* description, const char* instancePath);
    void setClusterInfo(const char* name, const char* description, const char* instancePath);
    // Category "Core", which executes software.
    void setCoreInfo(const char* name, const char* description, const char* instancePath);
    // The version text of the records (by default the release's) and the id
    // of the first parameter (by default 0; the next ones follow it).
    void setVersion(const char* version) { version_ = version; }
    void setFirstParameterId(uint32_t id) { firstParameterId_ = id; }

    void addBoolParameter(const char* name, bool defaultValue, bool isRunTime, const char* description);
    void addIntParameter(const char* name, int64_t minValue, int64_t maxValue, int64_t defaultValue,
                         bool isRunTime, const char* description);
    void addStringParameter(const char* name, const char* defaultValue, bool isRunTime,
                            const char* description);
    // `count` parameters; the formats are printed with the index 0, 1, ... as
    // their only argument.
    void addIntParameterArray(uint32_t count, const char* nameFormat, int64_t minValue, int64_t maxValue,
                              int64_t defaultValue, bool isRunTime, const char* descriptionFormat);
    void addBoolParameterArray(uint32_t count, const char* nameFormat, bool defaultValue, bool isRunTime,
                               const char* descriptionFormat);
    void addStringParameterArray(uint32_t count, const char* nameFormat, const char* defaultValue,
                                 bool isRunTime, const char* descriptionFormat);

    void ensureDescribed();
    uint32_t getParameterCount();
    const quorix::QEDITargetInfo_t* getTargetInfo();
    // count + 1 records, ids from the first parameter id on; the last record
    // is all zero.
    const quorix::QEDIParameterInfo_t* getParameterInfos();
    const loom::ComponentInstanceInfo& getFactoryEntry();
    // A new entry and record for core `core`: instance path and name "cpu<core>".
    const loom::ComponentInstanceInfo& getCoreEntry(uint32_t core);
    // A new array like getParameterInfos, each name behind `prefix` (cut to
    // 1023 characters); the caller owns it.
    std::unique_ptr<quorix::QEDIParameterInfo_t[]> getPrefixedParameterInfos(const std::string& prefix);
    // The parameters added so far as text; does not run describe().
    std::string dumpParameters() const;

    // Reports `text` on standard error and ends the process with status 1.
    [[noreturn]] static void fatal(const char* text);

private:
    void setDescription(const char* name, const char* description, const char* instancePath,
                        const char* category, bool executesSoftware);
    void addParameter(const char* name, uint32_t dataType, const char* description, bool isRunTime,
                      int64_t minValue, int64_t maxValue, int64_t defaultValue, const char* defaultString);
    std::unique_ptr<quorix::QEDITargetInfo_t> buildTargetInfo(const std::string& instanceName) const;
    std::unique_ptr<quorix::QEDIParameterInfo_t[]> buildParameterInfos(const std::string& prefix) const;

    std::string name_;
    std::string instancePath_;
    std::string description_;
    std::string category_;
    bool executesSoftware_ = false;
    std::string version_;
    uint32_t firstParameterId_ = 0;
    std::vector<std::unique_ptr<QEDIParameter>> parameters_;
    bool described_ = false;
    std::unique_ptr<quorix::QEDITargetInfo_t> targetInfo_;
    std::unique_ptr<quorix::QEDIParameterInfo_t[]> parameterInfos_;
    loom::ComponentInstanceInfo factoryEntry_;
    std::vector<std::unique_ptr<quorix::QEDITargetInfo_t>> coreTargetInfos_;
    std::deque<loom::ComponentInstanceInfo> coreEntries_;
    void* extra_ = nullptr;
};
