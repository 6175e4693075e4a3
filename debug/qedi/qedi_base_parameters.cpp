/*
 * Lists, reads and sets a component's parameters on behalf of debuggers. After the pointer checks,
 * each request goes to a behaviour from debugForwards() if one is bound, and otherwise to tables
 * that addParameters fills: one of descriptions, one of accessor records, and an index from
 * parameter id to accessor record. createParameterStore feeds the same tables from a store it
 * builds, so one of the two must have run before the tables can answer. Values pass through a pair
 * of helpers that choose the string or the integer accessor by the data type in the value record.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "debug/core/text_field.h"
#include "debug/qedi/qedi_base.h"
#include "debug/qedi/qedi_parameter_store.h"

namespace loom {

namespace {

constexpr uint32_t kParametersSetRefreshReason = 8;

// Printed with the parameter id.
constexpr const char* kInvalidParameterIdMessage =
    "Invalid parameter ID %d (note that the parameter IDs reported by QEDIFactory::GetParameters()"
    "                          can not be used for QEDI::QEDISetParameters(), instead the ones reported by "
    "QEDI::QEDIGetparameters()"
    "                          of the same QEDI interface must be used)\n";

// An unset accessor (such as that of a table's terminating record) is never called.
template <class Accessor, class... Args>
AccessFuncResult callParameterAccessor(const Accessor& accessor, Args&&... args) {
    if (!accessor.isSet()) return quorix::QEDI_RET_NOT_SUPPORTED;
    return accessor(std::forward<Args>(args)...);
}

// The data type is input: the caller sets it in the record, and it is not checked against the
// parameter's description. The value field is written only when the accessor succeeds, so a failed
// read leaves it as it was.
AccessFuncResult readParameterValue(const QEDIParameterAccess& access, quorix::QEDIParameterValue_t& value) {
    switch (value.dataType) {
        case quorix::QEDI_PARAM_STRING: {
            std::string text;
            const AccessFuncResult result = callParameterAccessor(access.readString, value.parameterId, text);
            if (result == quorix::QEDI_RET_OK) copyToField1024(value.stringValue, text.c_str());
            return result;
        }
        // Booleans have no accessor of their own and travel as 64-bit integers.
        case quorix::QEDI_PARAM_BOOL:
        case quorix::QEDI_PARAM_INT: {
            int64_t number = 0;
            const AccessFuncResult result = callParameterAccessor(access.readInt, value.parameterId, number);
            if (result == quorix::QEDI_RET_OK) value.intValue = number;
            return result;
        }
        default:
            return quorix::QEDI_RET_GENERAL_ERROR;
    }
}

AccessFuncResult writeParameterValue(const QEDIParameterAccess& access,
                                     const quorix::QEDIParameterValue_t& value) {
    switch (value.dataType) {
        case quorix::QEDI_PARAM_STRING:
            // The length is bounded by the field size, so a text without a terminator is not read
            // past the field.
            return callParameterAccessor(
                access.writeString, value.parameterId,
                std::string(value.stringValue, strnlen(value.stringValue, quorix::kTextFieldSize)));
        case quorix::QEDI_PARAM_BOOL:
        case quorix::QEDI_PARAM_INT:
            return callParameterAccessor(access.writeInt, value.parameterId, value.intValue);
        default:
            return quorix::QEDI_RET_GENERAL_ERROR;
    }
}

}  // namespace

quorix::QEDIReturn_t QEDIBase::QEDIGetParameters(uint32_t start, uint32_t count, uint32_t* outCount,
                                                 quorix::QEDIParameterInfo_t* infos) {
    if (outCount == nullptr || infos == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    auto& behaviour = debugForwards().GetParameters;
    if (!behaviour.isUnbound()) return behaviour(start, count, outCount, infos);
    // An interface without descriptions answers "not supported" and leaves `outCount` alone,
    // whereas a start beyond the last description gives OK and a count of 0.
    if (parameterInfos.empty()) return quorix::QEDI_RET_NOT_SUPPORTED;
    // The sum needs 64 bits: start 2 with count 0xFFFFFFFF would wrap to 1 and list nothing, but
    // here it is cut to the table's size.
    const uint64_t end = std::min<uint64_t>(uint64_t{start} + count, parameterInfos.size());
    *outCount = 0;
    for (uint64_t i = start; i < end; ++i) parameterInfos[i]->copyTo(infos[(*outCount)++]);
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetParameterInfo(const char* name, quorix::QEDIParameterInfo_t* info) {
    if (name == nullptr || info == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    auto& behaviour = debugForwards().GetParameterInfo;
    if (!behaviour.isUnbound()) return behaviour(std::string(name), info);
    if (parameterInfos.empty()) return quorix::QEDI_RET_NOT_SUPPORTED;
    // Names are compared exactly and in table order, so of two equal names the one added first is
    // found.
    auto found = std::find_if(
        parameterInfos.begin(), parameterInfos.end(),
        [&](const SharedParameterInfo& candidate) { return std::strcmp(candidate->name(), name) == 0; });
    if (found == parameterInfos.end()) return quorix::QEDI_RET_GENERAL_ERROR;
    (*found)->copyTo(*info);
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIBase::QEDIGetParameterValues(uint32_t count, uint32_t* outCount,
                                                      quorix::QEDIParameterValue_t* values) {
    if (outCount == nullptr || values == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    *outCount = 0;
    auto& behaviour = debugForwards().GetParameterValues;
    if (!behaviour.isUnbound()) return behaviour(count, outCount, values);
    // Each record comes in with its id and data type and goes out with its value. The first
    // failure ends the loop, and `outCount` then tells how many leading records are valid: an
    // unknown id in the third of five leaves it at 2.
    for (uint32_t i = 0; i < count; ++i) {
        auto index = parameterIndexById.find(values[i].parameterId);
        if (index == parameterIndexById.end()) return quorix::QEDI_RET_GENERAL_ERROR;
        const AccessFuncResult result = readParameterValue(parameterAccess[index->second], values[i]);
        if (result != quorix::QEDI_RET_OK) return AccessFuncResultToQediStatus(result);
        ++*outCount;
    }
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIBase::QEDISetParameters(uint32_t count, quorix::QEDIParameterValue_t* values,
                                                 quorix::QEDIFactoryErrorMessage_t* error) {
    // The error record is required even for an empty request, because it is cleared before
    // anything else is looked at.
    if (error == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    *error = quorix::QEDIFactoryErrorMessage_t{};
    if (count == 0) return quorix::QEDI_RET_OK;
    if (values == nullptr) {
        error->errorCode = quorix::QEDI_FACTORY_MISSING_ARGUMENT_OR_UNKNOWN_TYPE;
        copyToTextField(error->message, sizeof(error->message), "Argument 'params' must not be NULL");
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    }
    // The forwarded and the table-driven setting share this one call, so both lead to the same
    // single refresh on success.
    const quorix::QEDIReturn_t result = setParametersImpl(count, values, error);
    if (result == quorix::QEDI_RET_OK) callbacks.refresh(kParametersSetRefreshReason);
    return result;
}

quorix::QEDIReturn_t QEDIBase::setParametersImpl(uint32_t count, quorix::QEDIParameterValue_t* values,
                                                 quorix::QEDIFactoryErrorMessage_t* error) {
    auto& behaviour = debugForwards().SetParameters;
    if (!behaviour.isUnbound()) return behaviour(count, values, error);
    // Parameters are written one by one with no way back: if the third fails, the first two keep
    // their new values, and no refresh is raised.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = values[i].parameterId;
        auto index = parameterIndexById.find(id);
        if (index == parameterIndexById.end()) {
            error->errorCode = quorix::QEDI_FACTORY_INVALID_PARAMETER_ID;
            std::snprintf(error->message, sizeof(error->message), kInvalidParameterIdMessage,
                          static_cast<int>(id));
            return quorix::QEDI_RET_GENERAL_ERROR;
        }
        const AccessFuncResult result = writeParameterValue(parameterAccess[index->second], values[i]);
        // Here only the returned status tells of the failure; the error record stays cleared,
        // unlike for an unknown id.
        if (result != quorix::QEDI_RET_OK) return AccessFuncResultToQediStatus(result);
    }
    return quorix::QEDI_RET_OK;
}

// Appends to both tables, so it can be called repeatedly. Either array may be null, and its count
// is then ignored. Accessors and descriptions are not matched against each other, so a parameter
// can be listed without being readable, or the reverse.
void QEDIBase::addParameters(const QEDIParameterAccess* accessRecords, uint32_t accessCount,
                             const quorix::QEDIParameterInfo_t* infos, uint32_t infoCount) {
    if (accessRecords != nullptr) {
        // The old size marks where the new records begin, so only they are indexed. An id that is
        // already known is redirected to its newest record, while the older one stays in the table
        // unused.
        const std::size_t first = parameterAccess.size();
        parameterAccess.insert(parameterAccess.end(), accessRecords, accessRecords + accessCount);
        for (std::size_t i = first; i < parameterAccess.size(); ++i)
            parameterIndexById[parameterAccess[i].parameterId] = static_cast<uint32_t>(i);
    }
    if (infos == nullptr) return;
    parameterInfos.reserve(parameterInfos.size() + infoCount);
    for (uint32_t i = 0; i < infoCount; ++i) parameterInfos.push_back(shareParameterInfo(infos[i]));
}

void QEDIBase::createParameterStore(const ComponentInstanceInfo& factoryEntry, const Params& properties) {
    const uint32_t count = factoryEntry.parameterCount;
    parameterStore = std::make_unique<QEDIParameterStore>(factoryEntry.parameterInfos, count, properties);
    // The store must exist first, since the records come from it. addParameters copies them into
    // the member table, so this local vector may end with the function, but it must hold `count`
    // entries.
    const std::vector<QEDIParameterAccess> records =
        parameterStore->accessRecords(factoryEntry.parameterInfos, count);
    addParameters(records.data(), count, factoryEntry.parameterInfos, count);
}

}  // namespace loom
