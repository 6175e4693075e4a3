/*
 * Turns JSON text into WordJSON words, runs record readers over such words and compares what they
 * give with what was expected. A test builds its input with wordsOf, states the result as an
 * Outcome and passes both to expectReadOutcome, which also checks where the reader stopped. The
 * equality operators let round-trip tests compare whole records. They build on one another, from
 * enum elements up to sources and streams, and compare OpalValue members through sameValue and
 * sameValues.
 */
#include "record_test_support.h"

#include <tuple>

#include "opal/json/opal_json_parser.h"

namespace opal {
namespace r0main {
namespace testing_support {

// The parser writes into the writer that written() creates, and the words are copied out before
// that writer goes away.
std::vector<uint64_t> wordsOf(const std::string& json) {
    return written([&](OpalWordJsonWriter& writer) { OpalJsonParser().parseInto(json, writer); });
}

// The name is put between the quotes as it is, and the result is compared as text with the
// exception's data, so it must be a name that needs no escaping.
Outcome unknownMember(const std::string& name) {
    return Outcome{"OpalErrorUnknownMember", E_unknown_member, "{name:\"" + name + "\"}"};
}

Outcome typeMismatch(const std::string& name) {
    return Outcome{"OpalErrorTypeMismatch", E_type_mismatch, "{name:\"" + name + "\"}"};
}

// Finds the Array by the top four bits of a word and overwrites the word after it, which holds the
// element count, leaving the length in the header as it was. The scan also looks at keys and
// values, so no earlier word may happen to start with 0xA. For the words of {a:[]} the header is
// at index 3 and index 4 becomes 2^40.
void claimHugeArrayCount(uint64_t* words, size_t count) {
    // Stopping one word early keeps words[i + 1] in range, and writing the test as i + 1 < count
    // also handles a count of 0, where count - 1 would wrap round.
    for (size_t i = 0; i + 1 < count; ++i) {
        if (wordjson::topNibble(words[i]) == 0xA) {
            words[i + 1] = kHugeCount;
            return;
        }
    }
    ADD_FAILURE() << "no Array to patch";
}

Outcome malformedArray() {
    return Outcome{"OpalErrorWordJsonEncodingError", E_wordjson_encoding_error, ""};
}

void expectReadOutcome(const std::vector<uint64_t>& words,
                       const std::function<void(OpalWordJsonReader&)>& read, const Outcome& expected) {
    // Declared outside the try block so that its position can still be examined after an
    // exception.
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    try {
        read(reader);
        // Reached only if read returned normally, so an expected class name here means that the
        // exception did not come.
        EXPECT_EQ(expected.className, nullptr) << "no exception, expected " << expected.className;
    } catch (const OpalErrorException& e) {
        // A fatal assertion leaves the function at once, so the comparisons below do not run
        // without an expected class, and the position check is skipped as well.
        ASSERT_NE(expected.className, nullptr) << "unexpected " << e.what();
        EXPECT_STREQ(e.getClassName(), expected.className) << e.what();
        EXPECT_EQ(e.getErrorCode(), expected.code) << e.what();
        EXPECT_EQ(e.getData(), expected.data) << e.what();
    }
    // Applies to successful and failing reads alike. A reader that threw halfway through and
    // stayed inside the value would leave its caller unable to go on with the next one.
    EXPECT_EQ(reader.getPosition(), words.data() + words.size()) << "reader not after the value";
}

// The type is compared as well as the contents, so two values with the same number word but
// different types are unequal.
bool sameValue(const OpalValue& a, const OpalValue& b) {
    return a.getType() == b.getType() && a.getNumberWord() == b.getNumberWord() &&
           a.getPayload() == b.getPayload();
}

bool sameValues(const std::map<std::string, OpalValue>& a, const std::map<std::string, OpalValue>& b) {
    // With equal sizes established, the loop needs to test only one iterator against its end. Both
    // maps run in key order, so equal maps have equal keys at each step.
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || !sameValue(i->second, j->second)) return false;
    }
    return true;
}

}  // namespace testing_support

using testing_support::sameValue;
using testing_support::sameValues;

// The operators stand in r0main and not in testing_support so that argument-dependent lookup finds
// them when standard containers and the test macros compare records.
bool operator==(const EnumElementInfo& a, const EnumElementInfo& b) {
    return sameValue(a.value, b.value) && a.symbol == b.symbol && a.description == b.description;
}

// The enums are compared in order, through the operator for their elements, so the same elements
// in another sequence make the arguments unequal.
bool operator==(const FunctionArgInfo& a, const FunctionArgInfo& b) {
    return a.type == b.type && a.description == b.description && a.enums == b.enums &&
           a.optional == b.optional && sameValue(a.defval, b.defval);
}

bool operator==(const FunctionInfo& a, const FunctionInfo& b) {
    return a.description == b.description && a.args == b.args && a.retval == b.retval;
}

// Both ties must name the same members in the same order. A member added to the record has to be
// added to both, or the tests will not notice when it is lost.
bool operator==(const ResourceInfo::ParameterInfo& a, const ResourceInfo::ParameterInfo& b) {
    return std::tie(a.defaultData, a.defaultString, a.min, a.max, a.initOnly, a.topology) ==
           std::tie(b.defaultData, b.defaultString, b.min, b.max, b.initOnly, b.topology);
}

// The numbers are compared along with their has-flags, so a value left behind a cleared flag still
// makes two records differ.
bool operator==(const ResourceInfo::RegisterInfo& a, const ResourceInfo::RegisterInfo& b) {
    return std::tie(a.canonicalRn, a.hasCanonicalRn, a.lsbOffset, a.writeMask, a.resetData, a.resetString,
                    a.addressOffset, a.hasAddressOffset) ==
           std::tie(b.canonicalRn, b.hasCanonicalRn, b.lsbOffset, b.writeMask, b.resetData, b.resetString,
                    b.addressOffset, b.hasAddressOffset);
}

// The tied members are compared first. The enums, tags and nested infos follow separately, the
// tags through sameValues because they are maps of OpalValue.
bool operator==(const ResourceInfo& a, const ResourceInfo& b) {
    return std::tie(a.rscId, a.name, a.cname, a.description, a.format, a.bitWidth, a.type, a.rwMode,
                    a.subRscId, a.parentRscId, a.hasParameterInfo, a.isHidden, a.hasRegisterInfo,
                    a.lookupName, a.lookupCname, a.groupName) ==
               std::tie(b.rscId, b.name, b.cname, b.description, b.format, b.bitWidth, b.type, b.rwMode,
                        b.subRscId, b.parentRscId, b.hasParameterInfo, b.isHidden, b.hasRegisterInfo,
                        b.lookupName, b.lookupCname, b.groupName) &&
           a.enums == b.enums && sameValues(a.tags, b.tags) && a.parameterInfo == b.parameterInfo &&
           a.registerInfo == b.registerInfo;
}

bool operator==(const ResourceReadResult& a, const ResourceReadResult& b) {
    return std::tie(a.data, a.strings, a.undefinedBits, a.error) ==
           std::tie(b.data, b.strings, b.undefinedBits, b.error);
}

bool operator==(const MemorySpaceInfo& a, const MemorySpaceInfo& b) {
    return std::tie(a.spaceId, a.name, a.description, a.minAddr, a.maxAddr, a.canonicalMsn, a.endianness,
                    a.supportedByteWidths) == std::tie(b.spaceId, b.name, b.description, b.minAddr, b.maxAddr,
                                                       b.canonicalMsn, b.endianness, b.supportedByteWidths) &&
           a.attrib == b.attrib && sameValues(a.attribDefaults, b.attribDefaults);
}

bool operator==(const EventFieldInfo& a, const EventFieldInfo& b) {
    return std::tie(a.name, a.type, a.size, a.description) ==
               std::tie(b.name, b.type, b.size, b.description) &&
           a.enums == b.enums;
}

// Includes isHidden, instId, instName and properties, which the reader leaves untouched. The test
// of defaults and local members relies on their being compared here.
bool operator==(const EventSourceInfo& a, const EventSourceInfo& b) {
    return std::tie(a.name, a.description, a.format, a.counter, a.hasSideEffects, a.evSrcId, a.isHidden,
                    a.instId, a.instName) == std::tie(b.name, b.description, b.format, b.counter,
                                                      b.hasSideEffects, b.evSrcId, b.isHidden, b.instId,
                                                      b.instName) &&
           a.fields == b.fields && a.options == b.options && sameValues(a.properties, b.properties);
}

bool operator==(const EventCounterMode& a, const EventCounterMode& b) {
    return std::tie(a.overflowReload, a.overflowDisableTrace, a.overflowStopSim, a.overflowTrace,
                    a.nonOverflowTrace) == std::tie(b.overflowReload, b.overflowDisableTrace,
                                                    b.overflowStopSim, b.overflowTrace, b.nonOverflowTrace);
}

// The counter mode is compared even if hasCounterMode is false on both sides, so a reader has to
// leave the same contents there in either case.
bool operator==(const EventStreamInfo& a, const EventStreamInfo& b) {
    return std::tie(a.instId, a.evSrcId, a.evSrcName, a.fields, a.hasFields, a.esId, a.disable, a.counter,
                    a.hasCounterMode, a.ecFunc, a.ecInstId, a.startVal, a.stop, a.syncEc) ==
               std::tie(b.instId, b.evSrcId, b.evSrcName, b.fields, b.hasFields, b.esId, b.disable, b.counter,
                        b.hasCounterMode, b.ecFunc, b.ecInstId, b.startVal, b.stop, b.syncEc) &&
           sameValues(a.options, b.options) && a.counterMode == b.counterMode && a.evSrcInfo == b.evSrcInfo;
}

bool operator==(const EventData& a, const EventData& b) {
    return sameValues(a.fields, b.fields) && a.time == b.time && a.esInfoId == b.esInfoId;
}

}  // namespace r0main
}  // namespace opal
