// Runs arbitrary bytes, taken as little-endian words, through every reader of
// the WordJSON layer, the JSON text printers in every format and the message
// summary of the logger. Any crash, hang, sanitizer report or allocation
// beyond the limit is a fault; the layer's own exceptions are expected.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/msg/opal_received_request.h"
#include "opal/records/opal_event_data.h"
#include "opal/records/opal_event_source_info.h"
#include "opal/records/opal_event_stream_info.h"
#include "opal/records/opal_function_info.h"
#include "opal/records/opal_instance_info.h"
#include "opal/records/opal_memory_space_info.h"
#include "opal/records/opal_record_arguments.h"
#include "opal/records/opal_resource_info.h"
#include "opal/records/opal_resource_read_result.h"
#include "opal/json/opal_json_printer.h"
#include "opal/msg/opal_logger.h"

using namespace opal::r0main;

namespace {

// The first three names fit in one 8-byte word each, while the last has 20 characters and needs
// more than two, so lookups meet both short and long names.
constexpr OpalPreEncodedKey kInstId("instId");
constexpr OpalPreEncodedKey kEsId("esId");
constexpr OpalPreEncodedKey kFields("fields");
constexpr OpalPreEncodedKey kLongKey("aThreeWordMemberName");

// Only OpalErrorException and the classes derived from it are swallowed. Anything else, such as a
// std::bad_alloc, leaves the fuzz entry point uncaught and so counts as a fault.
template <class Action>
void guarded(Action action) {
    try {
        action();
    } catch (const OpalErrorException&) {
    }
}

// Each getter has its own guard, so one that throws does not keep the rest from running. The same
// key is asked for as several types, kEsId for instance as a number, a string and an array, which
// sends the getters over values of another type too. The results are never checked, which is why
// the output variables can be shared.
void readParams(OpalWordJsonObjectReader& params) {
    uint64_t number = 0;
    std::string text;
    std::vector<uint64_t> words;
    std::map<std::string, OpalValue> map;
    bool flag = false;
    bool present = false;
    guarded([&] { params.getMandatoryU64(kInstId, number); });
    guarded([&] { params.getOptionalU64(kEsId, number, present, 0); });
    guarded([&] { params.getOptionalBool(kLongKey, flag, present, false); });
    guarded([&] { params.getMandatoryString(kLongKey, text); });
    guarded([&] { params.getOptionalString(kEsId, text, present, ""); });
    guarded([&] { params.getMandatoryU64Array(kFields, words); });
    guarded([&] { params.getOptionalU64Array(kEsId, words, present, {}); });
    guarded([&] { params.getMandatoryMap(kFields, map); });
    guarded([&] { params.getOptionalMap(kInstId, map, present, {}); });
}

// The printers at every position, in every format (and one beyond); the
// wrappers that take the size from the first word only where it fits.
void printEverywhere(const uint64_t* begin, const uint64_t* end) {
    // Built on the first call and kept for the life of the process, so later inputs use the same
    // logger.
    static OpalLogger logger("fuzz");
    for (const uint64_t* p = begin; p < end; ++p) {
        std::ostringstream out;
        for (unsigned format = 0; format <= 5; ++format) printWordJsonAsJson(format, p, end - p, out);
        // The two printers take a cursor variable and not p itself. It is set back to p between
        // them, so the second starts at the same word whatever the first did to it.
        const uint64_t* position = p;
        printJsonCompact(position, end, out, 0);
        position = p;
        printJsonAnnotatedIndented(position, end, out, 3, false);
        guarded([&] {
            // The four calls below get a start but no end, so the size claimed by the first word
            // is compared with the words left: a claim of 5 with 3 left is passed over. The return
            // leaves only the lambda, and the loop goes on with the next position.
            if (getWordJsonValueSize(*p) > static_cast<uint64_t>(end - p)) return;
            wordJsonToJsonText(p, Annotated);
            printWordJsonMessageAsJson(Indented, p, out);
            printOpalMessage("fuzz:", out, p, true);
            logger.formatMessageLine(p);
        });
    }
}

// Every description-record reader on the value at p.
template <class Record>
void readRecordAt(const uint64_t* p, const uint64_t* end, void (*read)(OpalWordJsonReader&, Record&)) {
    // Reader and record are made afresh inside the guard, so a read that throws half way leaves
    // neither a moved position nor a half-filled record to the next reader.
    guarded([&] {
        OpalWordJsonReader r(p, end);
        Record record;
        read(r, record);
    });
}

// All readers start at the same word, whatever value it begins, so each also runs on input meant
// for another record.
void readRecordsAt(const uint64_t* p, const uint64_t* end) {
    readRecordAt(p, end, readResourceInfo);
    readRecordAt(p, end, readResourceReadResult);
    readRecordAt(p, end, readMemorySpaceInfo);
    readRecordAt(p, end, readEventSourceInfo);
    readRecordAt(p, end, readEventStreamInfo);
    readRecordAt(p, end, readEventCounterMode);
    readRecordAt(p, end, readEventDataList);
    readRecordAt(p, end, readFunctionInfoMap);
    readRecordAt(p, end, readFunctionArgInfo);
    readRecordAt(p, end, readInstanceInfo);
    // These two getters take an object reader and so cannot go through readRecordAt. If
    // beginObject throws, neither runs; a throw from the first also skips the second.
    guarded([&] {
        OpalWordJsonReader r(p, end);
        OpalWordJsonObjectReader object = r.beginObject();
        std::vector<EnumElementInfo> enums;
        FunctionArgInfoMap options;
        bool present = false;
        getOptionalEnumList(object, kEsId, enums, present, {});
        getOptionalFunctionArgInfoMap(object, kFields, options, present, {});
    });
}

// The list arguments of a received request, when the words hold a message
// no longer than they are.
void readRecordArguments(const uint64_t* begin, const uint64_t* end) {
    // The empty case must come first, since reading *begin would then go past the end. The low 48
    // bits of the first word are compared as a length in words: with 10 words, a claim of 11
    // returns here. The request below is given no end, so this is where its length is held to the
    // input.
    if (begin == end || (*begin & wordjson::kLow48) > static_cast<uint64_t>(end - begin)) return;
    guarded([&] {
        OpalReceivedRequest request(begin);
        std::vector<EventData> events;
        // The inner guards keep a failure in the event records from skipping the stream infos; the
        // outer one is for the request's constructor.
        guarded([&] { getEventRecords(request, kFields, events); });
        std::vector<EventStreamInfo> streams;
        guarded([&] { getEventStreamInfos(request, streams); });
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The division rounds down, so 20 bytes give 2 words and the last 4 bytes are dropped.
    std::vector<uint64_t> words(size / 8);
    // Copying avoids reading 64-bit words through a byte pointer that may not be aligned for them.
    // Empty input is left out because an empty vector's data() may be null, which memcpy does not
    // allow.
    if (!words.empty()) std::memcpy(words.data(), data, words.size() * 8);
    const uint64_t* begin = words.data();
    const uint64_t* end = begin + words.size();

    // Both functions judge a value by a single word, so each word is tried, not just those that
    // begin a value.
    for (uint64_t word : words) {
        guarded([&] { getWordJsonValueSize(word); });
        guarded([&] { getWordJsonValueType(word); });
    }

    OpalWordJsonReader reader(begin, end);
    while (!reader.atEnd()) {
        const uint64_t* before = reader.getPosition();
        OpalValue value;
        guarded([&] { reader.readValue(value); });
        // A read that throws may leave the position where it was. Stepping one word on then makes
        // sure the loop ends.
        if (reader.getPosition() == before) reader.setPosition(before + 1);
    }

    // The same walk again by skipping, which must get past damaged values without reading them
    // into an OpalValue; it needs the same step to end.
    OpalWordJsonReader skipper(begin, end);
    while (!skipper.atEnd()) {
        const uint64_t* before = skipper.getPosition();
        guarded([&] { skipper.skipValue(); });
        if (skipper.getPosition() == before) skipper.setPosition(before + 1);
    }

    // Starting at each word also reaches values nested in others and words that were never meant
    // to begin one.
    for (const uint64_t* p = begin; p < end; ++p) {
        OpalWordJsonReader at(p, end);
        std::map<std::string, OpalValue> map;
        guarded([&] { at.readObjectToMap(map); });
        std::vector<uint8_t> bytes;
        // A new reader for each attempt, since the one before may have stopped anywhere.
        guarded([&] { OpalWordJsonReader(p, end).readByteArray(bytes); });
        std::vector<std::string> strings;
        guarded([&] { OpalWordJsonReader(p, end).readStringArray(strings); });
        guarded([&] {
            OpalWordJsonReader r(p, end);
            OpalWordJsonObjectReader object = r.beginObject();
            readParams(object);
        });
        readRecordsAt(p, end);
    }
    readRecordArguments(begin, end);

    printEverywhere(begin, end);

    guarded([&] {
        OpalWordJsonReader r(begin, end);
        OpalWordJsonRequestReader request = r.beginRequest();
        readParams(request.getParams());
    });
    // The values are taken from r in order, three skipped and the fourth read as the result. A
    // throw at one of them ends the sequence.
    guarded([&] {
        OpalWordJsonReader r(begin, end);
        OpalWordJsonResponseReader response = r.beginResponse();
        OpalValue result;
        r.skipValue();
        r.skipValue();
        r.skipValue();
        r.readValue(result);
    });
    // libFuzzer expects 0 from an input that ran to its end.
    return 0;
}
