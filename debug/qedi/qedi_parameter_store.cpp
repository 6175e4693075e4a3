/*
 * Holds parameter values as they stood at construction and serves them by parameter id. The
 * constructor takes each value from the given properties, or else from the parameter's default,
 * and files it as an integer or a text by data type. The access records are bound to this object,
 * so it must outlive them. Reads search the map of their own type, and writes are refused.
 */
#include "debug/qedi/qedi_parameter_store.h"

#include <cstdlib>

namespace loom {

namespace {

int64_t storedIntegerFromText(const std::string& text) {
    // Only this exact spelling is special. Base 0 lets the prefix decide otherwise: "0x10" gives
    // 16, "010" gives 8, and "false" gives 0 for want of digits.
    if (text == "true") return 1;
    return std::strtoll(text.c_str(), nullptr, 0);
}

template <class Value>
AccessFuncResult lookUpStoredValue(const std::map<uint32_t, Value>& values, uint32_t id, Value& out) {
    auto found = values.find(id);
    // Also the answer for an id held in the other map; `out` is left unchanged.
    if (found == values.end()) return quorix::QEDI_RET_GENERAL_ERROR;
    out = found->second;
    return quorix::QEDI_RET_OK;
}

}  // namespace

QEDIParameterStore::QEDIParameterStore(const quorix::QEDIParameterInfo_t* infos, uint32_t count,
                                       const Params& properties) {
    for (uint32_t i = 0; i < count; ++i) {
        const quorix::QEDIParameterInfo_t& info = infos[i];
        // Properties are matched by name, while the stored values are keyed by id.
        auto property = properties.find(info.name);
        const bool given = property != properties.end();
        switch (info.dataType) {
            case quorix::QEDI_PARAM_STRING:
                texts_[info.id] = given ? property->second : std::string(info.defaultString);
                break;
            case quorix::QEDI_PARAM_BOOL:
            case quorix::QEDI_PARAM_INT:
                integers_[info.id] = given ? storedIntegerFromText(property->second) : info.defaultValue;
                break;
            // Other types are not stored, so reading such an id reports an error.
            default:
                break;
        }
    }
}

std::vector<QEDIParameterAccess> QEDIParameterStore::accessRecords(const quorix::QEDIParameterInfo_t* infos,
                                                                   uint32_t count) {
    std::vector<QEDIParameterAccess> records(count);
    for (uint32_t i = 0; i < count; ++i) {
        QEDIParameterAccess& record = records[i];
        record.parameterId = infos[i].id;
        // Bound whatever the parameter's type; a read of the wrong kind fails in the lookup.
        record.readInt = decltype(record.readInt)::bind<&QEDIParameterStore::readInt>(this);
        record.readString = decltype(record.readString)::bind<&QEDIParameterStore::readString>(this);
        record.writeInt = decltype(record.writeInt)::bind<&QEDIParameterStore::writeInt>(this);
        record.writeString = decltype(record.writeString)::bind<&QEDIParameterStore::writeString>(this);
    }
    return records;
}

AccessFuncResult QEDIParameterStore::readInt(uint32_t id, int64_t& out) {
    return lookUpStoredValue(integers_, id, out);
}

AccessFuncResult QEDIParameterStore::readString(uint32_t id, std::string& out) {
    return lookUpStoredValue(texts_, id, out);
}

AccessFuncResult QEDIParameterStore::writeInt(uint32_t, int64_t) {
    return quorix::QEDI_RET_INVALID_ARGUMENT;
}

AccessFuncResult QEDIParameterStore::writeString(uint32_t, const std::string&) {
    return quorix::QEDI_RET_INVALID_ARGUMENT;
}

}  // namespace loom
