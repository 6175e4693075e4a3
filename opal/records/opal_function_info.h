#pragma once
// The description of one function as it crosses between instances, with
// the reader of an instance's function map and the writer of one
// description.

#include <map>
#include <string>

#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/records/opal_function_arg_info.h"

namespace opal {
namespace r0main {

// The "errors" list of a description is not carried.
struct FunctionInfo {
    std::string description;
    FunctionArgInfoMap args;
    FunctionArgInfo retval;
};

// Reads an Object of function names to descriptions (the map is emptied
// first; a name that occurs twice keeps the later description). Each
// description needs "description", "args" and "retval"; a type mismatch
// anywhere inside one leaves with the data naming that function.
void readFunctionInfoMap(OpalWordJsonReader& reader, std::map<std::string, FunctionInfo>& out);
// "description" (also when empty), "args" (also when empty) and "retval".
void writeFunctionInfo(OpalWordJsonWriter& writer, const FunctionInfo& info);

}  // namespace r0main
}  // namespace opal
