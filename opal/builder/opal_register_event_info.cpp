/*
 * Builds the field list of a register event and widens it one register at a time.
 * makeRegisterEvent copies one of two constant tables into a new declaration with blank value
 * fields; coverRegister then appends the register to the enumeration of the first field and merges
 * its type and size into the value fields. The merge state lives in the declaration itself, so
 * each call continues from what earlier calls left there.
 */
#include "opal/builder/opal_register_event_info.h"

#include "opal/core/opal_error_exception.h"

namespace opal {
namespace r0main {

namespace {

struct FieldRow {
    const char* name;
    const char* type;
    uint64_t size;
    const char* description;
};

const FieldRow kRegisterField = {"REGISTER", "uint", 8, "The Opal rscId of the register accessed."};
// The value fields get their type and size at finalization.
const FieldRow kReadFields[] = {
    kRegisterField,
    {"DEBUG", "bool", 1, "True if the read originated from a debug access."},
    {"VALUE", "", 0, "The value that was read."},
};
const FieldRow kUpdateFields[] = {
    kRegisterField,
    {"DEBUG", "bool", 1, "True if the update originated from a debug access."},
    {"OLD_VALUE", "", 0, "The value that would have been read before the access was made."},
    {"NEW_VALUE", "", 0, "The value that would be read after the access was made."},
};
constexpr size_t kRegisterFieldIndex = 0;
// REGISTER and DEBUG precede the value fields in both tables, so one index serves reads, with one
// value field, and updates, with two; reordering a table breaks coverRegister.
constexpr size_t kFirstValueField = 2;

template <size_t N>
void addFields(EventSourceInfo& info, const FieldRow (&rows)[N]) {
    for (const FieldRow& field : rows) info.addField(field.name, field.type, field.size, field.description);
}

const std::pair<const char*, const char*> kFieldTypeOfResourceType[] = {
    {"", "uint"},           {"numeric", "uint"},  {"noValue", "uint"}, {"numericSigned", "int"},
    {"numericFp", "float"}, {"string", "string"},
};

const char* const kWideType = "uint[]";

// The register's bytes rounded up to 0, 1, 2, 4 or 8.
uint64_t valueFieldSize(uint64_t bitWidth) {
    // A width of 12 bits gives 19 / 8 = 2 bytes and size 2; 33 bits give 5 bytes, and doubling
    // from 1 goes past 4 to 8; 0 bits give 0.
    const uint64_t bytes = (bitWidth + 7) / 8;
    uint64_t size = 0;
    while (size < bytes) size = size == 0 ? 1 : size * 2;
    return size;
}

}  // namespace

RegisterEventInfo makeRegisterEvent(const std::string& name, bool isRead) {
    RegisterEventInfo declaration;
    declaration.info.name = name;
    if (isRead) {
        addFields(declaration.info, kReadFields);
    } else {
        addFields(declaration.info, kUpdateFields);
    }
    return declaration;
}

std::string resourceTypeToFieldType(const std::string& resourceType) {
    for (const auto& [from, to] : kFieldTypeOfResourceType) {
        if (resourceType == from) return to;
    }
    throw OpalInternalError("Invalid resource type");
}

void coverRegister(RegisterEventInfo& declaration, const ResourceInfo& resource) {
    std::vector<EventFieldInfo>& fields = declaration.info.fields;
    fields[kRegisterFieldIndex].enums.push_back(
        {OpalValue::fromU64(resource.rscId), resource.name, resource.description});

    // The value fields always share one type and size; the first speaks for
    // them all.
    const EventFieldInfo& merged = fields[kFirstValueField];
    std::string type = merged.type;
    uint64_t size = merged.size;
    std::string registerType;
    uint64_t registerSize = 0;
    // A register wider than 64 bits discards the merged type and size, so the step below adopts
    // uint[] with size 0.
    if (resource.bitWidth > 64) {
        registerType = kWideType;
        type.clear();
        size = 0;
    } else {
        registerType = resourceTypeToFieldType(resource.type);
        registerSize = valueFieldSize(resource.bitWidth);
    }
    if (type.empty()) {
        type = registerType;
    } else if (type != registerType &&
               !(type == kWideType && (registerType == "uint" || registerType == "int"))) {
        throw OpalInternalError("Register event has mismatched resource types");
    }
    // Among registers of up to 64 bits the size only grows: 4 stays 4 after a one-byte register
    // and becomes 8 after a 64-bit one. Once the type is uint[], the size stays 0.
    if (size < registerSize && type != kWideType) size = registerSize;
    for (size_t i = kFirstValueField; i < fields.size(); ++i) {
        fields[i].type = type;
        fields[i].size = size;
    }
}

}  // namespace r0main
}  // namespace opal
