// Every reader that sizes a list from an element count meets an Array that
// claims 2^40 elements in a few words: it must fail on the count before it
// sizes anything (a sanitizer build would report the allocation).

#include <gtest/gtest.h>

#include <functional>

#include "opal/records/opal_event_data.h"
#include "opal/records/opal_event_source_info.h"
#include "opal/records/opal_event_stream_info.h"
#include "opal/records/opal_function_info.h"
#include "opal/records/opal_resource_info.h"
#include "opal/records/opal_resource_read_result.h"
#include "record_test_support.h"

namespace opal {
namespace r0main {
namespace {

using namespace testing_support;

// Builds valid words from a text, overwrites an Array's element count with a huge one and expects
// the reader to refuse it. The function here wraps a reader of any record type in one common
// signature, with a fresh record for each call, so that a single table can hold them all. The last
// test shows the contrast: a reader that fills a map does not depend on the count and still
// succeeds.
template <class T>
std::function<void(OpalWordJsonReader&)> reading(void (*read)(OpalWordJsonReader&, T&)) {
    return [read](OpalWordJsonReader& reader) {
        T record;
        read(reader, record);
    };
}

TEST(ListCounts, ArrayClaimingTooManyElementsIsRefused) {
    const struct {
        const char* label;
        const char* json;
        std::function<void(OpalWordJsonReader&)> read;
    } cases[] = {
        {"resource enums", "{name:'R',cname:'R',bitWidth:8,enums:[{value:1}]}", reading(readResourceInfo)},
        {"argument enums", "{type:'X',enums:[{value:1}]}", reading(readFunctionArgInfo)},
        {"event fields", "{name:'S',fields:[{name:'F',type:'uint',size:1}],evSrcId:0}",
         reading(readEventSourceInfo)},
        {"event field enums", "{name:'F',type:'uint',size:1,enums:[{value:1}]}", reading(readEventFieldInfo)},
        {"stream fields", "{sInstId:1,fields:['PC']}", reading(readEventStreamInfo)},
        {"read result strings", "{data:[1],strings:['a']}", reading(readResourceReadResult)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Valid words come first, and only the count is changed afterwards, so a refusal can't be
        // due to a missing member or a wrong type.
        std::vector<uint64_t> words = wordsOf(c.json);
        claimHugeArrayCount(words.data(), words.size());
        expectReadOutcome(words, c.read, malformedArray());
    }
}

TEST(ListCounts, EventListClaimingTooManyElementsIsRefused) {
    std::vector<uint64_t> words = wordsOf("[{fields:{},time:1,esInfoId:0}]");
    claimHugeArrayCount(words.data(), words.size());
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    std::vector<EventData> events;
    EXPECT_THROW(readEventDataList(reader, events), OpalErrorWordJsonEncodingError);
    // The list belongs to the caller and outlives the exception, so it shows that no element was
    // added before the refusal.
    EXPECT_TRUE(events.empty());
}

TEST(ListCounts, MapsFollowTheirWordsNotTheirMemberCount) {
    std::vector<uint64_t> words = wordsOf("{f:{description:'d',args:{},retval:{type:'Null'}}}");
    // Word 0 is the object's header and word 1 its member count. The reader must find the end of
    // the object by its words: it still reads the single function f and stops there.
    words[1] = kHugeCount;
    std::map<std::string, FunctionInfo> map;
    expectReadOutcome(
        words, [&](OpalWordJsonReader& r) { readFunctionInfoMap(r, map); }, succeeds());
    EXPECT_EQ(map.size(), 1u);
}

}  // namespace
}  // namespace r0main
}  // namespace opal
