/*
 * Gives the data add-ons one shared set of argument and member names, encoded at compile time so
 * that reading an argument or writing a member needs no string encoding at run time.
 */
#pragma once
// The argument and member keys of the data add-ons' functions, pre-encoded
// once.

#include "opal/core/opal_key.h"

namespace opal {
namespace r0main {
namespace datakeys {

// In the disassembler's descriptions, addr is a member of a returned line, while address is the
// argument a caller passes. The two are not interchangeable.
constexpr OpalPreEncodedKey kAddr("addr");
constexpr OpalPreEncodedKey kAddress("address");
constexpr OpalPreEncodedKey kAttrib("attrib");
constexpr OpalPreEncodedKey kBitWidth("bitWidth");
constexpr OpalPreEncodedKey kByteWidth("byteWidth");
constexpr OpalPreEncodedKey kColumns("columns");
constexpr OpalPreEncodedKey kContext("context");
constexpr OpalPreEncodedKey kCount("count");
constexpr OpalPreEncodedKey kData("data");
constexpr OpalPreEncodedKey kDescription("description");
constexpr OpalPreEncodedKey kDisass("disass");
constexpr OpalPreEncodedKey kEnd("end");
constexpr OpalPreEncodedKey kError("error");
constexpr OpalPreEncodedKey kErrorCode("errorCode");
constexpr OpalPreEncodedKey kFormat("format");
constexpr OpalPreEncodedKey kFormatLong("formatLong");
constexpr OpalPreEncodedKey kFormatShort("formatShort");
constexpr OpalPreEncodedKey kInSpaceId("inSpaceId");
constexpr OpalPreEncodedKey kIndex("index");
constexpr OpalPreEncodedKey kIndexFormatHint("indexFormatHint");
constexpr OpalPreEncodedKey kInstanceSideFile("instanceSideFile");
constexpr OpalPreEncodedKey kInstId("instId");
constexpr OpalPreEncodedKey kMaxAddr("maxAddr");
constexpr OpalPreEncodedKey kMaxIndex("maxIndex");
constexpr OpalPreEncodedKey kMinIndex("minIndex");
constexpr OpalPreEncodedKey kMode("mode");
constexpr OpalPreEncodedKey kName("name");
constexpr OpalPreEncodedKey kOpcode("opcode");
constexpr OpalPreEncodedKey kOutSpaceId("outSpaceId");
constexpr OpalPreEncodedKey kPath("path");
constexpr OpalPreEncodedKey kPosition("position");
// Goes together with rawSpaceId: the image functions' descriptions call for both or neither.
constexpr OpalPreEncodedKey kRawAddr("rawAddr");
constexpr OpalPreEncodedKey kRawSpaceId("rawSpaceId");
constexpr OpalPreEncodedKey kRecords("records");
constexpr OpalPreEncodedKey kRequest("request");
constexpr OpalPreEncodedKey kRow("row");
constexpr OpalPreEncodedKey kRwMode("rwMode");
constexpr OpalPreEncodedKey kSize("size");
constexpr OpalPreEncodedKey kSpaceId("spaceId");
constexpr OpalPreEncodedKey kTableId("tableId");
// Read by image_loadDataPull as a mandatory argument and sent back to the caller with each request
// for a chunk. The function's description spells the name again in its own text, so a change here
// must be made there too.
constexpr OpalPreEncodedKey kTag("tag");
constexpr OpalPreEncodedKey kType("type");

}  // namespace datakeys
}  // namespace r0main
}  // namespace opal
