/*
 * Translates resource descriptions between word-JSON Objects and ResourceInfo records. The
 * functions for the whole resource handle the outer Object and hand the nested parameter and
 * register Objects to their own functions through callbacks. Optional members follow one
 * convention: the reader supplies a default, and the writer leaves out a member that equals it.
 * Where the default could also be a real value, a has flag in the record keeps the presence
 * instead. A default changed in a reader must therefore be changed in the matching writer too.
 */
#include "opal/records/opal_resource_info.h"

#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

namespace {
// Empty values supplied for absent members; the writers test for emptiness to leave the same
// members out.
const std::string kNoString;
const std::vector<uint64_t> kNoWords;
const std::map<std::string, OpalValue> kNoValues;
}  // namespace

void readParameterInfo(OpalWordJsonReader& reader, ResourceInfo::ParameterInfo& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    // The getters report presence here, but nothing reads it: an absent member and one that holds
    // the default count as the same.
    bool present = false;
    object.getOptionalU64Array(kDefaultData, out.defaultData, present, kNoWords);
    object.getOptionalString(kDefaultString, out.defaultString, present, kNoString);
    object.getOptionalU64Array(kMin, out.min, present, kNoWords);
    object.getOptionalU64Array(kMax, out.max, present, kNoWords);
    object.getOptionalBool(kInitOnly, out.initOnly, present, false);
    object.getOptionalBool(kTopology, out.topology, present, false);
}

void readRegisterInfo(OpalWordJsonReader& reader, ResourceInfo::RegisterInfo& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    bool present = false;
    // Presence goes into the record, because 0 is also a value that may be sent and the default
    // alone could not tell the two apart.
    object.getOptionalU64(kCanonicalRn, out.canonicalRn, out.hasCanonicalRn, 0);
    // All ones stands for no offset, so no has flag is needed; writeRegisterInfo tests for the
    // same value.
    object.getOptionalU64(kLsbOffset, out.lsbOffset, present, kAllOnes);
    object.getOptionalU64Array(kWriteMask, out.writeMask, present, kNoWords);
    object.getOptionalU64Array(kResetData, out.resetData, present, kNoWords);
    object.getOptionalString(kResetString, out.resetString, present, kNoString);
    object.getOptionalU64(kAddressOffset, out.addressOffset, out.hasAddressOffset, 0);
}

// The members that do not travel (isHidden, the lookup names and groupName) are not touched, so a
// reused record keeps its old ones.
void readResourceInfo(OpalWordJsonReader& reader, ResourceInfo& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    bool present = false;
    object.getOptionalU64(kRscId, out.rscId, present, kAllOnes);
    object.getMandatoryString(kName, out.name);
    object.getMandatoryString(kCname, out.cname);
    object.getOptionalString(kDescription, out.description, present, kNoString);
    object.getOptionalString(kFormat, out.format, present, kNoString);
    object.getMandatoryU64(kBitWidth, out.bitWidth);
    object.getOptionalString(kType, out.type, present, kNoString);
    getOptionalEnumList(object, kEnums, out.enums, present, {});
    object.getOptionalString(kRwMode, out.rwMode, present, kNoString);
    object.getOptionalU64(kSubRscId, out.subRscId, present, kAllOnes);
    object.getOptionalMap(kTags, out.tags, present, kNoValues);
    object.getOptionalU64(kParentRscId, out.parentRscId, present, kAllOnes);
    out.hasParameterInfo = readOptionalMember(
        object, kParameterInfo, [&](OpalWordJsonReader& r) { readParameterInfo(r, out.parameterInfo); });
    // Without this reset a reused record would keep the parameter part of its former resource
    // beside a false flag.
    if (!out.hasParameterInfo) out.parameterInfo = ResourceInfo::ParameterInfo();
    out.hasRegisterInfo = readOptionalMember(
        object, kRegisterInfo, [&](OpalWordJsonReader& r) { readRegisterInfo(r, out.registerInfo); });
    // The same reset for the register part, which also clears the two has flags inside it.
    if (!out.hasRegisterInfo) out.registerInfo = ResourceInfo::RegisterInfo();
}

void writeParameterInfo(OpalWordJsonWriter& writer, const ResourceInfo::ParameterInfo& info) {
    RecordObjectWriter object(writer);
    if (!info.defaultData.empty()) object.addU64Array(kDefaultData, info.defaultData);
    if (!info.defaultString.empty()) object.addString(kDefaultString, info.defaultString);
    if (!info.min.empty()) object.addU64Array(kMin, info.min);
    if (!info.max.empty()) object.addU64Array(kMax, info.max);
    // A flag is written only when set, as the reader takes an absent one as false.
    if (info.initOnly) object.addTrue(kInitOnly);
    if (info.topology) object.addTrue(kTopology);
}

void writeRegisterInfo(OpalWordJsonWriter& writer, const ResourceInfo::RegisterInfo& info) {
    RecordObjectWriter object(writer);
    // Decided by the flag and not by the value, so that a canonicalRn of 0 is still written.
    if (info.hasCanonicalRn) object.addU64(kCanonicalRn, info.canonicalRn);
    if (info.lsbOffset != kAllOnes) object.addU64(kLsbOffset, info.lsbOffset);
    if (!info.writeMask.empty()) object.addU64Array(kWriteMask, info.writeMask);
    if (!info.resetData.empty()) object.addU64Array(kResetData, info.resetData);
    if (!info.resetString.empty()) object.addString(kResetString, info.resetString);
    if (info.hasAddressOffset) object.addU64(kAddressOffset, info.addressOffset);
}

void writeResourceInfo(OpalWordJsonWriter& writer, const ResourceInfo& info) {
    RecordObjectWriter object(writer);
    // A parameter may have no id; every other resource carries its id.
    if (!info.hasParameterInfo || info.rscId != kAllOnes) object.addU64(kRscId, info.rscId);
    object.addString(kName, info.name);
    object.addString(kCname, info.cname);
    if (!info.description.empty()) object.addString(kDescription, info.description);
    if (!info.format.empty()) object.addString(kFormat, info.format);
    object.addU64(kBitWidth, info.bitWidth);
    if (!info.type.empty()) object.addString(kType, info.type);
    if (!info.enums.empty()) object.add(kEnums, [&](OpalWordJsonWriter& w) { writeEnumList(w, info.enums); });
    if (!info.rwMode.empty()) object.addString(kRwMode, info.rwMode);
    if (info.subRscId != kAllOnes) object.addU64(kSubRscId, info.subRscId);
    if (!info.tags.empty()) object.add(kTags, [&](OpalWordJsonWriter& w) { w.writeObject(info.tags); });
    if (info.parentRscId != kAllOnes) object.addU64(kParentRscId, info.parentRscId);
    // The flag decides, not the content: a parameter part that holds only defaults becomes an
    // Object without members, and the presence of that Object is what sets hasParameterInfo again
    // in the reader.
    if (info.hasParameterInfo) {
        object.add(kParameterInfo, [&](OpalWordJsonWriter& w) { writeParameterInfo(w, info.parameterInfo); });
    }
    if (info.hasRegisterInfo) {
        object.add(kRegisterInfo, [&](OpalWordJsonWriter& w) { writeRegisterInfo(w, info.registerInfo); });
    }
}

}  // namespace r0main
}  // namespace opal
