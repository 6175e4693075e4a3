#include "opal/events/opal_event_buffer.h"

#include <algorithm>
#include <cstring>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;

namespace {

constexpr OpalPreEncodedKey kEvBufIdKey("evBufId");
constexpr OpalPreEncodedKey kReasonKey("reason");
// The reasons, one short-string word each.
constexpr OpalPreEncodedKey kSendReason("send");
constexpr OpalPreEncodedKey kFlushReason("flush");
static_assert(kSendReason.wordCount() == 1 && kFlushReason.wordCount() == 1, "one-word reasons");

// An empty Array: its header and its count.
void appendEmptyArray(OpalWordJsonWriter& writer) {
    writer.append(wordjson::kArrayHeader + 2);
    writer.append(0);
}

std::vector<uint64_t> copyWords(const OpalWordJsonWriter& writer) {
    return std::vector<uint64_t>(writer.data(), writer.data() + writer.size());
}

}  // namespace

bool EventBuffer::parseMode(const std::string& text, EventBufferMode& mode) {
    static const std::pair<const char*, EventBufferMode> kModes[] = {
        {"send", EventBufferMode::Send},
        {"overwrite", EventBufferMode::Overwrite},
        {"drop", EventBufferMode::Drop},
    };
    for (const auto& [name, value] : kModes) {
        if (text == name) {
            mode = value;
            return true;
        }
    }
    return false;
}

EventBuffer::EventBuffer(EventBufferMode bufferMode, uint64_t sizeLimitWords, const std::string& ebcFunc,
                         uint64_t ebcInstId, bool synchronous, uint64_t evBufId, uint64_t ownerInstId)
    : mode(bufferMode),
      sizeLimit(sizeLimitWords),
      callbackFunction(ebcFunc),
      callbackInstance(ebcInstId),
      syncEbc(synchronous) {
    buildCallbackTemplate(evBufId, ownerInstId);
    buildResponseTemplate();
    // The callback holds the method and five members, the answer one: the
    // callback is the longer and starts at word 0, where a request message
    // must start to be sent from these words.
    headerSize_ = callbackTemplate_.size();
    if (responseTemplate_.size() > headerSize_)
        throw OpalInternalError("Event buffer templates out of order");
    resetWords();
    const size_t responseStart = headerSize_ - responseTemplate_.size();
    responseObject_ += responseStart;
    responseArray_ += responseStart;
}

void EventBuffer::buildCallbackTemplate(uint64_t evBufId, uint64_t ownerInstId) {
    OpalOutgoingRequest request;
    request.beginRequest(callbackFunction, callbackInstance);
    OpalWordJsonObjectWriter& params = request.getParams();
    OpalWordJsonWriter& writer = request.messageBuffer;
    params.addU64(kSInstId, ownerInstId);
    params.addU64(kEvBufIdKey, evBufId);
    writer.writeKey(kReasonKey);
    callbackReason_ = writer.size();
    writer.append(kSendReason.word(0));
    params.countMember();
    writer.writeKey(kEvents);
    callbackArray_ = writer.size();
    appendEmptyArray(writer);
    params.countMember();
    request.requestWriter.notification = !syncEbc;
    request.finishMessage();
    callbackParams_ = params.getHeaderIndex();
    callbackTemplate_ = copyWords(writer);
}

void EventBuffer::buildResponseTemplate() {
    OpalWordJsonWriter writer;
    const size_t header = writer.beginResponseMessage(0);
    writer.truncate(writer.size() - 1);  // the Null result
    OpalWordJsonObjectWriter result = writer.beginObject();
    responseObject_ = result.getHeaderIndex();
    writer.writeKey(kEvents);
    responseArray_ = writer.size();
    appendEmptyArray(writer);
    result.countMember();
    result.close();
    writer.endResponseMessage(header);
    responseTemplate_ = copyWords(writer);
}

void EventBuffer::resetWords() {
    words_.reserve(headerSize_);
    for (size_t i = 0; i < headerSize_; ++i) words_.append(0);
    oldest_ = 0;
    contentWords_ = 0;
    eventCount_ = 0;
}

OpalWordJsonWriter EventBuffer::lendWords() {
    OpalWordJsonWriter lent = std::move(words_);
    words_ = OpalWordJsonWriter();
    resetWords();
    return lent;
}

void EventBuffer::takeBackWords(OpalWordJsonWriter&& words) {
    if (eventCount_ != 0) return;
    words_ = std::move(words);
    words_.truncate(headerSize_);
}

size_t EventBuffer::placeTemplate(const std::vector<uint64_t>& words) {
    const size_t start = headerSize_ - words.size();
    std::memcpy(words_.data() + start, words.data(), words.size() * sizeof(uint64_t));
    return start;
}

void EventBuffer::reserveRecord(size_t words) {
    if (words_.capacity() - words_.size() >= words) return;
    // At once the most the buffer holds: its header, its limit and the
    // record that reaches it. Words not yet written take no memory.
    const size_t most = headerSize_ + static_cast<size_t>(sizeLimit) + words;
    OpalWordJsonWriter grown;
    grown.reserve(std::max(words_.size() + words, most));
    grown.append(words_.data(), words_.size());
    words_ = std::move(grown);
}

void EventBuffer::writeRecord(OpalWordJsonWriter& writer, uint64_t esInfoId, uint64_t time,
                              const uint64_t* fieldsWords, size_t fieldsCount) {
    const size_t start = writer.size();
    writer.append(wordjson::kPlaceholder);
    writer.append(fieldsWords ? 3 : 2);
    if (fieldsWords) {
        writer.writeKey(kFields);
        writer.append(fieldsWords, fieldsCount);
    }
    writer.writeKeyAndU64(kTime, time);
    writer.writeKeyAndU64(kEsInfoId, esInfoId);
    writer[start] = wordjson::kObjectHeader + (writer.size() - start);
}

bool EventBuffer::addEvent(uint64_t esInfoId, uint64_t time, const uint64_t* fieldsWords,
                           size_t fieldsCount) {
    if (mode == EventBufferMode::Overwrite) {
        addNewest(esInfoId, time, fieldsWords, fieldsCount);
        return false;
    }
    if (mode == EventBufferMode::Drop && contentWords_ >= sizeLimit) return false;
    // Written in one reservation: the Object's header and member count,
    // "fields" and its words, "time" and "esInfoId" (two words) with values of
    // at most two words each.
    reserveRecord(2 + 1 + fieldsCount + 3 + 4);
    const size_t start = words_.size();
    writeRecord(words_, esInfoId, time, fieldsWords, fieldsCount);
    contentWords_ += words_.size() - start;
    ++eventCount_;
    return mode == EventBufferMode::Send && contentWords_ >= sizeLimit;
}

void EventBuffer::addNewest(uint64_t esInfoId, uint64_t time, const uint64_t* fieldsWords,
                            size_t fieldsCount) {
    newest_.clear();
    writeRecord(newest_, esInfoId, time, fieldsWords, fieldsCount);
    const size_t size = newest_.size();
    while (contentWords_ != 0 && contentWords_ + size > sizeLimit) dropOldestRecord();
    if (ringWords() < sizeLimit || contentWords_ + size > ringWords()) {
        // The ring grows to its limit, or to the one record longer than it,
        // by records put behind the others at its end.
        if (contentWords_ == 0) words_.truncate(headerSize_);
        reserveRecord(size);
        words_.append(newest_.data(), size);
    } else {
        // Behind the newest record, running over the ring's end to its start.
        const size_t ring = ringWords();
        const size_t at = (oldest_ + contentWords_) % ring;
        const size_t first = std::min(size, ring - at);
        uint64_t* content = words_.data() + headerSize_;
        std::memcpy(content + at, newest_.data(), first * sizeof(uint64_t));
        std::memcpy(content, newest_.data() + first, (size - first) * sizeof(uint64_t));
    }
    contentWords_ += size;
    ++eventCount_;
}

void EventBuffer::dropOldestRecord() {
    const uint64_t size = getWordJsonValueSize(words_[headerSize_ + oldest_]);
    if (size == 0 || size > contentWords_) throw OpalErrorWordJsonEncodingError("Out of data.");
    contentWords_ -= static_cast<size_t>(size);
    oldest_ = contentWords_ == 0 ? 0 : (oldest_ + static_cast<size_t>(size)) % ringWords();
    --eventCount_;
}

void EventBuffer::straighten() {
    uint64_t* content = words_.data() + headerSize_;
    std::rotate(content, content + oldest_, content + ringWords());
    oldest_ = 0;
    words_.truncate(headerSize_ + contentWords_);
}

void EventBuffer::prepareCallback(EventBufferReason reason) {
    straighten();
    placeTemplate(callbackTemplate_);
    const uint64_t content = contentWords();
    uint64_t* data = words_.data();
    data[0] += content;
    data[2] = callbackInstance;
    data[callbackParams_] += content;
    data[callbackReason_] = (reason == EventBufferReason::Flush ? kFlushReason : kSendReason).word(0);
    data[callbackArray_] += content;
    data[callbackArray_ + 1] = eventCount_;
}

const uint64_t* EventBuffer::buildSyncStepResponse(uint64_t requestId) {
    straighten();
    const size_t start = placeTemplate(responseTemplate_);
    const uint64_t content = contentWords();
    uint64_t* data = words_.data();
    data[start] += content;
    data[start + 1] = requestId;
    data[start + 2] = requestId >> 32;
    data[responseObject_] += content;
    data[responseArray_] += content;
    data[responseArray_ + 1] = eventCount_;
    return data + start;
}

void EventBuffer::reset() {
    words_.truncate(headerSize_);
    oldest_ = 0;
    contentWords_ = 0;
    eventCount_ = 0;
}

}  // namespace r0main
}  // namespace opal
