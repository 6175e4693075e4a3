#pragma once
// Shared helpers of the record tests: WordJSON words from JSON text, the
// expected outcome of a read, and record equality.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/records/opal_event_data.h"
#include "opal/records/opal_event_source_info.h"
#include "opal/records/opal_event_stream_info.h"
#include "opal/records/opal_function_info.h"
#include "opal/records/opal_memory_space_info.h"
#include "opal/records/opal_resource_info.h"
#include "opal/records/opal_resource_read_result.h"

namespace opal {
namespace r0main {
namespace testing_support {

constexpr uint64_t kAllOnesWord = ~uint64_t{0};

// The WordJSON words of one JSON text (relaxed form).
std::vector<uint64_t> wordsOf(const std::string& json);

// The words a writer leaves.
template <class Write>
std::vector<uint64_t> written(Write write) {
    OpalWordJsonWriter writer;
    write(writer);
    return std::vector<uint64_t>(writer.data(), writer.data() + writer.size());
}

// What a read ends with: success, or an exception of a class with a code
// and a data text.
struct Outcome {
    const char* className = nullptr;  // null: no exception
    OpalErrorCode code = E_ok;
    std::string data;
};
inline Outcome succeeds() {
    return Outcome();
}
Outcome unknownMember(const std::string& name);
Outcome typeMismatch(const std::string& name);

// Runs read over the words, checks the outcome and that the reader ends
// after the value also when the read throws.
void expectReadOutcome(const std::vector<uint64_t>& words,
                       const std::function<void(OpalWordJsonReader&)>& read, const Outcome& expected);

// One row of a reader's table: an Object as JSON text and what reading it gives.
struct ReadCase {
    const char* label;
    const char* json;
    Outcome expected;
};

// Reads every row into a fresh record with `read` and checks its outcome.
template <class Record, class Rows>
void expectReadTable(const Rows& rows, void (*read)(OpalWordJsonReader&, Record&)) {
    for (const ReadCase& c : rows) {
        SCOPED_TRACE(c.label);
        Record record;
        expectReadOutcome(
            wordsOf(c.json), [&](OpalWordJsonReader& r) { read(r, record); }, c.expected);
    }
}

// Makes the first Array among the words claim 2^40 elements.
constexpr uint64_t kHugeCount = uint64_t{1} << 40;
void claimHugeArrayCount(uint64_t* words, size_t count);
Outcome malformedArray();

// Reads a whole record from JSON text with a reader of the record's kind.
template <class T>
T readFrom(const std::string& json, void (*read)(OpalWordJsonReader&, T&), T start = T()) {
    const std::vector<uint64_t> words = wordsOf(json);
    OpalWordJsonReader reader(words.data(), words.data() + words.size());
    read(reader, start);
    return start;
}

bool sameValue(const OpalValue& a, const OpalValue& b);
bool sameValues(const std::map<std::string, OpalValue>& a, const std::map<std::string, OpalValue>& b);

}  // namespace testing_support

// Record equality, for the tests only: every member, local ones included.
bool operator==(const EnumElementInfo& a, const EnumElementInfo& b);
bool operator==(const FunctionArgInfo& a, const FunctionArgInfo& b);
bool operator==(const FunctionInfo& a, const FunctionInfo& b);
bool operator==(const ResourceInfo::ParameterInfo& a, const ResourceInfo::ParameterInfo& b);
bool operator==(const ResourceInfo::RegisterInfo& a, const ResourceInfo::RegisterInfo& b);
bool operator==(const ResourceInfo& a, const ResourceInfo& b);
bool operator==(const ResourceReadResult& a, const ResourceReadResult& b);
bool operator==(const MemorySpaceInfo& a, const MemorySpaceInfo& b);
bool operator==(const EventFieldInfo& a, const EventFieldInfo& b);
bool operator==(const EventSourceInfo& a, const EventSourceInfo& b);
bool operator==(const EventCounterMode& a, const EventCounterMode& b);
bool operator==(const EventStreamInfo& a, const EventStreamInfo& b);
bool operator==(const EventData& a, const EventData& b);

}  // namespace r0main
}  // namespace opal
