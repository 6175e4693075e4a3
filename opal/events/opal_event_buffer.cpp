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
    // Doubling, but never past the most the buffer holds: its header, its
    // limit and the record that reaches it.
    const size_t most = headerSize_ + static_cast<size_t>(sizeLimit) + words;
    const size_t wanted = std::max(words_.size() + words, std::min(2 * words_.size() + words, most));
    OpalWordJsonWriter grown;
    grown.reserve(wanted);
    grown.append(words_.data(), words_.size());
    words_ = std::move(grown);
}

bool EventBuffer::addEvent(uint64_t esInfoId, uint64_t time, const uint64_t* fieldsWords,
                           size_t fieldsCount) {
    if (mode == EventBufferMode::Drop && contentWords() >= sizeLimit) return false;
    // Written in one reservation: the Object's header and member count,
    // "fields" and its words, "time" and "esInfoId" (two words) with values of
    // at most two words each.
    reserveRecord(2 + 1 + fieldsCount + 3 + 4);
    const size_t start = words_.size();
    words_.append(wordjson::kPlaceholder);
    words_.append(fieldsWords ? 3 : 2);
    if (fieldsWords) {
        words_.writeKey(kFields);
        words_.append(fieldsWords, fieldsCount);
    }
    words_.writeKeyAndU64(kTime, time);
    words_.writeKeyAndU64(kEsInfoId, esInfoId);
    words_[start] = wordjson::kObjectHeader + (words_.size() - start);
    ++eventCount_;
    // Half the limit is dropped at once, so that each record is moved about
    // once, as often as it would be were the buffer let grow to twice it.
    if (mode == EventBufferMode::Overwrite && contentWords() > sizeLimit) keepNewest(sizeLimit / 2);
    return mode == EventBufferMode::Send && contentWords() >= sizeLimit;
}

size_t EventBuffer::recordWordsAt(size_t position) const {
    const uint64_t size = getWordJsonValueSize(words_[position]);
    if (size == 0 || size > words_.size() - position) throw OpalErrorWordJsonEncodingError("Out of data.");
    return static_cast<size_t>(size);
}

void EventBuffer::dropOldest(uint64_t limit) {
    const size_t end = words_.size();
    size_t position = headerSize_;
    uint64_t dropped = 0;
    while (position < end) {
        const size_t size = recordWordsAt(position);
        if (end - (position + size) <= limit) break;
        position += size;
        ++dropped;
    }
    dropRecordsBefore(position, dropped);
}

void EventBuffer::keepNewest(uint64_t limit) {
    const size_t end = words_.size();
    size_t position = headerSize_;
    uint64_t dropped = 0;
    while (end - position > limit) {
        const size_t size = recordWordsAt(position);
        if (position + size == end) break;
        position += size;
        ++dropped;
    }
    dropRecordsBefore(position, dropped);
}

void EventBuffer::dropRecordsBefore(size_t position, uint64_t dropped) {
    if (dropped == 0) return;
    const size_t end = words_.size();
    uint64_t* data = words_.data();
    std::memmove(data + headerSize_, data + position, (end - position) * sizeof(uint64_t));
    words_.truncate(headerSize_ + (end - position));
    eventCount_ -= dropped;
}

void EventBuffer::prepareCallback(EventBufferReason reason) {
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
    eventCount_ = 0;
}

}  // namespace r0main
}  // namespace opal
