#pragma once
// The description of one resource (a register, a register field or a
// parameter) with its parameter and register parts, their readers and
// writers, and the hierarchical names that a list of them gives its members.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/records/opal_function_arg_info.h"

namespace opal {
namespace r0main {

struct ResourceReadResult;

// A resource's name with a value for it.
struct NamedValue {
    std::string name;
    OpalValue value;
};

struct ResourceInfo {
    struct ParameterInfo {
        std::vector<uint64_t> defaultData;
        std::string defaultString;
        std::vector<uint64_t> min;
        std::vector<uint64_t> max;
        bool initOnly = false;
        bool topology = false;
    };

    struct RegisterInfo {
        uint64_t canonicalRn = 0;
        bool hasCanonicalRn = false;
        uint64_t lsbOffset = ~uint64_t{0};
        std::vector<uint64_t> writeMask;
        std::vector<uint64_t> resetData;
        std::string resetString;
        uint64_t addressOffset = 0;
        bool hasAddressOffset = false;
    };

    uint64_t rscId = ~uint64_t{0};
    std::string name;
    std::string cname;
    std::string description;
    std::string format;
    uint64_t bitWidth = 0;
    std::string type;
    std::vector<EnumElementInfo> enums;
    std::string rwMode;
    uint64_t subRscId = ~uint64_t{0};
    std::map<std::string, OpalValue> tags;
    uint64_t parentRscId = ~uint64_t{0};
    // The resource is a parameter and parameterInfo is valid.
    bool hasParameterInfo = false;
    // Left out of listings; never travels.
    bool isHidden = false;
    ParameterInfo parameterInfo;
    // The resource is a register or register field and registerInfo is valid.
    bool hasRegisterInfo = false;
    RegisterInfo registerInfo;

    // Kept by the side that holds a list of descriptions; never travel.
    // The name and cname with those of the parents in front ("R.F", "R_F").
    std::string lookupName;
    std::string lookupCname;
    // The first resource group that lists the resource.
    std::string groupName;

    // groupName + "." + lookupName (the name while lookupName is empty).
    std::string getFullName() const;

    // Values as text, by type, bitWidth and enumeration (defined in
    // opal_resource_value_text.cpp).
    // The read value: "(no data)", "[0x1, 0xABCD]" for several words, else
    // one number.
    std::string valueToString(const ResourceReadResult& result) const;
    // A JSON text as the data words of a write, appended to out. A value that
    // does not fit bitWidth bits throws E_data_size_error and appends nothing.
    void strToNumeric(const std::string& text, std::vector<uint64_t>& out) const;
    // A user's text (an enumeration symbol, a string, a floating-point number
    // or an integer of any size with base prefix or size suffix) as a value
    // for the resource; E_invalid_numeric_value for unreadable text.
    OpalErrorCode parseValueText(NamedValue& out, const std::string& text) const;
};

// Readers: the Object at the reader's position into the record, in place.
void readResourceInfo(OpalWordJsonReader& reader, ResourceInfo& out);
void readParameterInfo(OpalWordJsonReader& reader, ResourceInfo::ParameterInfo& out);
void readRegisterInfo(OpalWordJsonReader& reader, ResourceInfo::RegisterInfo& out);

// Writers: one Object each, members left out when they equal what a reader
// supplies for an absent one.
void writeResourceInfo(OpalWordJsonWriter& writer, const ResourceInfo& info);
void writeParameterInfo(OpalWordJsonWriter& writer, const ResourceInfo::ParameterInfo& info);
void writeRegisterInfo(OpalWordJsonWriter& writer, const ResourceInfo::RegisterInfo& info);

// Sets every record's lookupName and lookupCname to its name and cname, then
// puts the names of its parents (found by parentRscId) in front, joined by
// "." and "_". Returns the map from rscId to list position; rscId all ones
// has no entry, and of two records with one rscId the later one is mapped
// (and so is the parent of their children). A cycle of parents ends where it
// meets a record already visited.
std::map<uint64_t, size_t> buildResourceIdToIndex(std::vector<ResourceInfo>& list);
// buildResourceIdToIndex without the map.
void computeHierarchicalNames(std::vector<ResourceInfo>& list);
// computeHierarchicalNames, then every name and cname becomes its
// hierarchical one.
void applyHierarchicalNames(std::vector<ResourceInfo>& list);

}  // namespace r0main
}  // namespace opal
