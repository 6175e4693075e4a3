/*
 * Reads and writes function descriptions by nesting the argument readers and writers: a map under
 * "args", a single description under "retval". All three members are mandatory for the reader, so
 * the writer puts them out even when empty.
 */
#include "opal/records/opal_function_info.h"

#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

namespace {

void readFunctionInfo(OpalWordJsonReader& reader, FunctionInfo& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    object.getMandatoryString(kDescription, out.description);
    // A type mismatch deep in one argument is renamed at each enclosing level on its way out: the
    // argument, then "args", then the function's name in readRecordMap, so the outermost name is
    // the one reported.
    readMandatoryMember(object, kArgs, [&](OpalWordJsonReader& r) { readFunctionArgInfoMap(r, out.args); });
    readMandatoryMember(object, kRetval, [&](OpalWordJsonReader& r) { readFunctionArgInfo(r, out.retval); });
}

}  // namespace

void readFunctionInfoMap(OpalWordJsonReader& reader, std::map<std::string, FunctionInfo>& out) {
    readRecordMap(reader, out, readFunctionInfo);
}

void writeFunctionInfo(OpalWordJsonWriter& writer, const FunctionInfo& info) {
    RecordObjectWriter object(writer);
    object.addString(kDescription, info.description);
    object.add(kArgs, [&](OpalWordJsonWriter& w) { writeFunctionArgInfoMap(w, info.args); });
    object.add(kRetval, [&](OpalWordJsonWriter& w) { encodeFunctionArgInfo(w, info.retval); });
}

}  // namespace r0main
}  // namespace opal
