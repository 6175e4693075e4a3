/*
 * Gives the record readers and writers one shared constant for each member name, so that both
 * directions use the same text. The string is what the other side of an exchange matches: changing
 * it here would still let a record written and read by this code agree with itself, but not with a
 * peer that uses the old name. Each constant is the key with its first letter raised behind a "k",
 * and the list is alphabetical regardless of case. Being constexpr at namespace scope, the
 * constants have internal linkage, so several source files can include them without clashing
 * definitions.
 */
#pragma once
// The member keys of the description records, pre-encoded once.

#include "opal/core/opal_key.h"

namespace opal {
namespace r0main {
namespace recordkeys {

constexpr OpalPreEncodedKey kAction("action");
constexpr OpalPreEncodedKey kAddressOffset("addressOffset");
constexpr OpalPreEncodedKey kArgs("args");
constexpr OpalPreEncodedKey kAttrib("attrib");
// Holds plain values by attribute name, while "attrib" holds argument descriptions, so the two are
// not read alike.
constexpr OpalPreEncodedKey kAttribDefaults("attribDefaults");
constexpr OpalPreEncodedKey kBitWidth("bitWidth");
constexpr OpalPreEncodedKey kCanonicalMsn("canonicalMsn");
constexpr OpalPreEncodedKey kCanonicalRn("canonicalRn");
constexpr OpalPreEncodedKey kCname("cname");
constexpr OpalPreEncodedKey kCounter("counter");
// A nested record, whereas "counter" is a flag that travels only when true.
constexpr OpalPreEncodedKey kCounterMode("counterMode");
constexpr OpalPreEncodedKey kData("data");
constexpr OpalPreEncodedKey kDefaultData("defaultData");
constexpr OpalPreEncodedKey kDefaultString("defaultString");
constexpr OpalPreEncodedKey kDefval("defval");
// Mandatory in a function's description, also when empty, but optional in arguments, enumeration
// elements and memory spaces.
constexpr OpalPreEncodedKey kDescription("description");
constexpr OpalPreEncodedKey kDisable("disable");
constexpr OpalPreEncodedKey kEcFunc("ecFunc");
constexpr OpalPreEncodedKey kEcInstId("ecInstId");
constexpr OpalPreEncodedKey kEndianness("endianness");
constexpr OpalPreEncodedKey kEnums("enums");
constexpr OpalPreEncodedKey kError("error");
constexpr OpalPreEncodedKey kEsId("esId");
constexpr OpalPreEncodedKey kEsInfoId("esInfoId");
constexpr OpalPreEncodedKey kEvents("events");
// Names a request argument rather than a record's member; getEventStreamInfos looks it up.
constexpr OpalPreEncodedKey kEventStreamInfos("eventStreamInfos");
constexpr OpalPreEncodedKey kEvSrcId("evSrcId");
constexpr OpalPreEncodedKey kEvSrcName("evSrcName");
constexpr OpalPreEncodedKey kFields("fields");
constexpr OpalPreEncodedKey kFormat("format");
constexpr OpalPreEncodedKey kHasSideEffects("hasSideEffects");
constexpr OpalPreEncodedKey kInitOnly("initOnly");
// The id in an instance's own record; the instId of an event stream travels as "sInstId" instead.
constexpr OpalPreEncodedKey kInstId("instId");
constexpr OpalPreEncodedKey kInstName("instName");
constexpr OpalPreEncodedKey kLsbOffset("lsbOffset");
constexpr OpalPreEncodedKey kMax("max");
constexpr OpalPreEncodedKey kMaxAddr("maxAddr");
constexpr OpalPreEncodedKey kMin("min");
constexpr OpalPreEncodedKey kMinAddr("minAddr");
constexpr OpalPreEncodedKey kName("name");
constexpr OpalPreEncodedKey kNonOverflowTrace("nonOverflowTrace");
constexpr OpalPreEncodedKey kOptional("optional");
// Easily confused with "optional", which is a flag of one argument description; this one holds a
// map.
constexpr OpalPreEncodedKey kOptions("options");
constexpr OpalPreEncodedKey kOverflowDisableTrace("overflowDisableTrace");
constexpr OpalPreEncodedKey kOverflowReload("overflowReload");
constexpr OpalPreEncodedKey kOverflowStopSim("overflowStopSim");
constexpr OpalPreEncodedKey kOverflowTrace("overflowTrace");
constexpr OpalPreEncodedKey kParameterInfo("parameterInfo");
constexpr OpalPreEncodedKey kParentRscId("parentRscId");
constexpr OpalPreEncodedKey kProperties("properties");
constexpr OpalPreEncodedKey kRegisterInfo("registerInfo");
constexpr OpalPreEncodedKey kResetData("resetData");
constexpr OpalPreEncodedKey kResetString("resetString");
constexpr OpalPreEncodedKey kRetval("retval");
constexpr OpalPreEncodedKey kRscId("rscId");
constexpr OpalPreEncodedKey kRwMode("rwMode");
constexpr OpalPreEncodedKey kSInstId("sInstId");
constexpr OpalPreEncodedKey kSize("size");
constexpr OpalPreEncodedKey kSpaceId("spaceId");
// Reads as 0 when absent, unlike the optional ids of the same record, which read as all ones.
constexpr OpalPreEncodedKey kStartVal("startVal");
constexpr OpalPreEncodedKey kStop("stop");
constexpr OpalPreEncodedKey kStrings("strings");
constexpr OpalPreEncodedKey kSubRscId("subRscId");
constexpr OpalPreEncodedKey kSupportedByteWidths("supportedByteWidths");
constexpr OpalPreEncodedKey kSymbol("symbol");
constexpr OpalPreEncodedKey kSyncEc("syncEc");
constexpr OpalPreEncodedKey kTags("tags");
constexpr OpalPreEncodedKey kTime("time");
constexpr OpalPreEncodedKey kTopology("topology");
constexpr OpalPreEncodedKey kType("type");
constexpr OpalPreEncodedKey kUndefinedBits("undefinedBits");
// Mandatory in an enumeration element and read as an OpalValue, so the element reader does not tie
// it to one type.
constexpr OpalPreEncodedKey kValue("value");
constexpr OpalPreEncodedKey kWriteMask("writeMask");

}  // namespace recordkeys
}  // namespace r0main
}  // namespace opal
