#pragma once
// The two building blocks that other records share: the enumeration element
// and the argument description (of a function argument, a memory-space
// attribute or an event-source option), with their readers and writers.

#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_key.h"
#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"

namespace opal {
namespace r0main {

struct EnumElementInfo {
    OpalValue value;
    std::string symbol;
    std::string description;
};

struct FunctionArgInfo {
    std::string type;
    std::string description;
    std::vector<EnumElementInfo> enums;
    bool optional = false;
    // Null: no default.
    OpalValue defval;
};

using FunctionArgInfoMap = std::map<std::string, FunctionArgInfo>;

// Reads one argument description Object.
void readFunctionArgInfo(OpalWordJsonReader& reader, FunctionArgInfo& out);
void readEnumElementInfo(OpalWordJsonReader& reader, EnumElementInfo& out);
// An Object of argument descriptions by name; a name that occurs twice keeps
// the later description.
void readFunctionArgInfoMap(OpalWordJsonReader& reader, FunctionArgInfoMap& out);

// Object-reader reads of an optional list of enumeration elements and of an
// optional map of argument descriptions: absent, the output takes the
// default; a type mismatch anywhere inside leaves naming key.
void getOptionalEnumList(OpalWordJsonObjectReader& object, const OpalPreEncodedKey& key,
                         std::vector<EnumElementInfo>& out, bool& present,
                         const std::vector<EnumElementInfo>& defaultValue);
void getOptionalFunctionArgInfoMap(OpalWordJsonObjectReader& object, const OpalPreEncodedKey& key,
                                   FunctionArgInfoMap& out, bool& present,
                                   const FunctionArgInfoMap& defaultValue);

// Appends one argument description Object: "type" always, "description"
// and "enums" when not empty, "optional" when true, "defval" when not Null.
void encodeFunctionArgInfo(OpalWordJsonWriter& writer, const FunctionArgInfo& info);
// An Array of enumeration Objects: "value" always, "symbol" and
// "description" when not empty.
void writeEnumList(OpalWordJsonWriter& writer, const std::vector<EnumElementInfo>& enums);
// An Object of argument descriptions in ascending byte-wise name order.
void writeFunctionArgInfoMap(OpalWordJsonWriter& writer, const FunctionArgInfoMap& map);

}  // namespace r0main
}  // namespace opal
