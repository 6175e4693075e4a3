/*
 * Reads and writes enumeration elements and argument descriptions, singly, as lists and as maps by
 * name. Each record reader sets every member of its output, from the Object or from a default,
 * because the list and map helpers may hand it a record that already holds data. The writers leave
 * out what those defaults restore.
 */
#include "opal/records/opal_function_arg_info.h"

#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

namespace {
const std::string kEmpty;
}  // namespace

void readEnumElementInfo(OpalWordJsonReader& reader, EnumElementInfo& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    bool present = false;
    // The one member an element cannot lack: without it OpalErrorUnknownMember is thrown, and a
    // list being read has by then already been resized.
    readMandatoryMember(object, kValue, [&](OpalWordJsonReader& r) { r.readValue(out.value); });
    object.getOptionalString(kSymbol, out.symbol, present, kEmpty);
    object.getOptionalString(kDescription, out.description, present, kEmpty);
}

void readFunctionArgInfo(OpalWordJsonReader& reader, FunctionArgInfo& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    bool present = false;
    object.getMandatoryString(kType, out.type);
    object.getOptionalString(kDescription, out.description, present, kEmpty);
    getOptionalEnumList(object, kEnums, out.enums, present, {});
    object.getOptionalBool(kOptional, out.optional, present, false);
    // Null doubles as "no default", so an absent member must overwrite a value left in out.
    if (!readOptionalMember(object, kDefval, [&](OpalWordJsonReader& r) { r.readValue(out.defval); })) {
        out.defval = OpalValue();
    }
}

void readFunctionArgInfoMap(OpalWordJsonReader& reader, FunctionArgInfoMap& out) {
    // A name that comes twice is read into the same map entry again. The later description
    // replaces the earlier one completely only because readFunctionArgInfo sets each member, so a
    // new member needs its default there too.
    readRecordMap(reader, out, readFunctionArgInfo);
}

void getOptionalEnumList(OpalWordJsonObjectReader& object, const OpalPreEncodedKey& key,
                         std::vector<EnumElementInfo>& out, bool& present,
                         const std::vector<EnumElementInfo>& defaultValue) {
    // The default applies to absence only: an empty Array gives an empty list with present true.
    // When reading throws, present keeps its old value and out may be partly filled.
    present = readOptionalMember(
        object, key, [&](OpalWordJsonReader& r) { readRecordArray(r, out, readEnumElementInfo); });
    if (!present) out = defaultValue;
}

void getOptionalFunctionArgInfoMap(OpalWordJsonObjectReader& object, const OpalPreEncodedKey& key,
                                   FunctionArgInfoMap& out, bool& present,
                                   const FunctionArgInfoMap& defaultValue) {
    // The read itself empties the map when the member is there, and the default replaces it when
    // it is not, so no old entries stay either way.
    present = readOptionalMember(object, key, [&](OpalWordJsonReader& r) { readFunctionArgInfoMap(r, out); });
    if (!present) out = defaultValue;
}

void writeEnumList(OpalWordJsonWriter& writer, const std::vector<EnumElementInfo>& enums) {
    writeRecordArray(writer, enums, [](OpalWordJsonWriter& w, const EnumElementInfo& element) {
        RecordObjectWriter object(w);
        // Written even when Null, since readEnumElementInfo refuses an element without it.
        object.add(kValue, [&](OpalWordJsonWriter& v) { v.writeValue(element.value); });
        if (!element.symbol.empty()) object.addString(kSymbol, element.symbol);
        if (!element.description.empty()) object.addString(kDescription, element.description);
    });
}

void encodeFunctionArgInfo(OpalWordJsonWriter& writer, const FunctionArgInfo& info) {
    RecordObjectWriter object(writer);
    object.addString(kType, info.type);
    if (!info.description.empty()) object.addString(kDescription, info.description);
    if (!info.enums.empty()) object.add(kEnums, [&](OpalWordJsonWriter& w) { writeEnumList(w, info.enums); });
    if (info.optional) object.addTrue(kOptional);
    // The test is on the type, not on the content: a default of 0 or false is not Null and is
    // written.
    if (info.defval.getType() != OpalValue::Null) {
        object.add(kDefval, [&](OpalWordJsonWriter& w) { w.writeValue(info.defval); });
    }
}

void writeFunctionArgInfoMap(OpalWordJsonWriter& writer, const FunctionArgInfoMap& map) {
    writeRecordMap(writer, map, encodeFunctionArgInfo);
}

}  // namespace r0main
}  // namespace opal
