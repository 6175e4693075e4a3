/*
 * Carries a memory space's description to and from a WordJSON Object. The reader supplies a
 * default for each optional member, and the writer tests against that same value before leaving
 * the member out. The two sets of defaults must therefore change together, along with the initial
 * values in MemorySpaceInfo.
 */
#include "opal/records/opal_memory_space_info.h"

#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

void readMemorySpaceInfo(OpalWordJsonReader& reader, MemorySpaceInfo& out) {
    OpalWordJsonObjectReader object = reader.beginObject();
    bool present = false;
    const std::string empty;
    object.getMandatoryU64(kSpaceId, out.spaceId);
    object.getMandatoryString(kName, out.name);
    object.getOptionalString(kDescription, out.description, present, empty);
    // Without either bound the range is the whole 64-bit span. An Object that gives only a maxAddr
    // of 0xffff yields minAddr 0 and maxAddr 0xffff.
    object.getOptionalU64(kMinAddr, out.minAddr, present, 0);
    object.getOptionalU64(kMaxAddr, out.maxAddr, present, kAllOnes);
    object.getOptionalU64(kCanonicalMsn, out.canonicalMsn, present, kAllOnes);
    object.getOptionalString(kEndianness, out.endianness, present, empty);
    // The attributes are argument descriptions by name and their defaults are plain values by
    // name, hence the two different reads; the names are not checked against each other here.
    getOptionalFunctionArgInfoMap(object, kAttrib, out.attrib, present, {});
    object.getOptionalMap(kAttribDefaults, out.attribDefaults, present, {});
    object.getOptionalU64(kSupportedByteWidths, out.supportedByteWidths, present, kAllOnes);
}

void writeMemorySpaceInfo(OpalWordJsonWriter& writer, const MemorySpaceInfo& info) {
    RecordObjectWriter object(writer);
    object.addU64(kSpaceId, info.spaceId);
    object.addString(kName, info.name);
    if (!info.description.empty()) object.addString(kDescription, info.description);
    // The lower bound's default is 0, not all ones: a minAddr of 0 is left out, one of 0x1000 is
    // written.
    if (info.minAddr != 0) object.addU64(kMinAddr, info.minAddr);
    if (info.maxAddr != kAllOnes) object.addU64(kMaxAddr, info.maxAddr);
    if (info.canonicalMsn != kAllOnes) object.addU64(kCanonicalMsn, info.canonicalMsn);
    if (!info.endianness.empty()) object.addString(kEndianness, info.endianness);
    if (!info.attrib.empty())
        object.add(kAttrib, [&](OpalWordJsonWriter& w) { writeFunctionArgInfoMap(w, info.attrib); });
    if (!info.attribDefaults.empty()) {
        object.add(kAttribDefaults, [&](OpalWordJsonWriter& w) { w.writeObject(info.attribDefaults); });
    }
    if (info.supportedByteWidths != kAllOnes) object.addU64(kSupportedByteWidths, info.supportedByteWidths);
}

}  // namespace r0main
}  // namespace opal
