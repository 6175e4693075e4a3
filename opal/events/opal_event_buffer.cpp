/*
 * Collects event records as encoded words and sends them without encoding them again. words_
 * starts with a head of headerSize_ words, and the records follow: appended in send and drop mode,
 * kept as a ring in overwrite mode. To send, the ring is straightened, a ready-made template is
 * copied into the head so that it ends where the records start, and the sizes around the records
 * are raised by their length. The words can be lent out for sending while new events go into fresh
 * ones. A connection share bounds how far the words may grow.
 */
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
// prepareCallback exchanges the reason by overwriting a single word, so a longer string would not
// fit in its place.
static_assert(kSendReason.wordCount() == 1 && kFlushReason.wordCount() == 1, "one-word reasons");
// A record's tail: "time" and "esInfoId" with a value of two words at most.
static_assert(kTime.wordCount() == 1 && kFields.wordCount() == 1 && kEsInfoId.wordCount() <= 2,
              "a record's tail fits six words");

// An empty Array: its header and its count.
void appendEmptyArray(OpalWordJsonWriter& writer) {
    // The size in the header includes the header and the count. With 30 words of records behind
    // it, it becomes kArrayHeader + 32.
    writer.append(wordjson::kArrayHeader + 2);
    writer.append(0);
}

std::vector<uint64_t> copyWords(const OpalWordJsonWriter& writer) {
    return std::vector<uint64_t>(writer.data(), writer.data() + writer.size());
}

}  // namespace

// Matches the exact text, case included; for an unknown text mode keeps its value.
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
    // The response is shorter and sits at the end of the head, so its offsets move along: with a
    // head of 20 words and a response of 12 it starts at word 8, and an offset of 5 becomes 13.
    // The callback starts at 0 and needs no shift.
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
    // Written past params to learn the word positions that are patched later, which is why
    // countMember is called by hand. The events must stay the last member: the records follow the
    // template directly and have to fall inside this array.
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
    // The id is a placeholder; buildSyncStepResponse puts in the request's own.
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

// Appends the head, so it expects a writer without words; for one in use, reset is the call that
// keeps the head.
void EventBuffer::resetWords() {
    words_.reserveTotal(headerSize_);
    for (size_t i = 0; i < headerSize_; ++i) words_.append(0);
    oldest_ = 0;
    contentWords_ = 0;
    eventCount_ = 0;
}

uint64_t EventBuffer::heldBytes() const {
    // While words are lent, the fresh words hold the spare head.
    const size_t spareHead = lentWords_ ? 0 : headerSize_;
    // The second head is counted even before it exists, so lending does not change the sum: with C
    // words of capacity and a head of H, it is C + H before, and H fresh plus C lent after.
    const size_t words = words_.capacity() + lentWords_ + spareHead + callbackTemplate_.capacity() +
                         responseTemplate_.capacity();
    return words * sizeof(uint64_t) + callbackFunction.capacity();
}

void EventBuffer::adoptShare(OpalConnectionBudget::Share share) {
    share_ = std::move(share);
    // From here on this is the floor: later calls never ask for less, even when the buffer holds
    // less.
    adoptedBytes_ = share_.bytes();
    settleShare();
}

void EventBuffer::settleShare() {
    share_.resize(share_.bytes(), std::max(adoptedBytes_, heldBytes()));
}

// Resets the ring position and the counters, so the callback has to be prepared before the words
// are lent. Events added meanwhile go into the fresh words.
OpalWordJsonWriter EventBuffer::lendWords() {
    OpalWordJsonWriter lent = std::move(words_);
    lentWords_ = lent.capacity();
    words_ = OpalWordJsonWriter();
    resetWords();
    return lent;
}

void EventBuffer::takeBackWords(OpalWordJsonWriter&& words) {
    lentWords_ = 0;
    // Words grown for a record longer than the limit go back with it.
    const bool oversized = words.capacity() > headerSize_ + sizeLimit + kKeptRecordWords;
    // With events collected in the meantime the fresh words stay, as replacing them would lose
    // those events. Otherwise the returned words are reused for their capacity.
    if (eventCount_ == 0 && !oversized) {
        words_ = std::move(words);
        words_.truncate(headerSize_);
    }
    // Frees what was not kept before the share is settled, so the share does not drop while the
    // memory is still held.
    words = OpalWordJsonWriter();
    settleShare();
}

// Aligns the template to the end of the head, so that no gap is left between it and the first
// record.
size_t EventBuffer::placeTemplate(const std::vector<uint64_t>& words) {
    const size_t start = headerSize_ - words.size();
    std::memcpy(words_.data() + start, words.data(), words.size() * sizeof(uint64_t));
    return start;
}

bool EventBuffer::reserveRecord(size_t words) {
    if (words_.capacity() - words_.size() >= words) return true;
    // At once the most the buffer holds: its header, its limit and the
    // record that reaches it, as far as the share allows. Words not yet
    // written take no memory.
    const size_t least = words_.size() + words;
    const size_t most = std::max(least, headerSize_ + static_cast<size_t>(sizeLimit) + words);
    // What the buffer holds apart from words_; the share has to cover this besides the new
    // capacity.
    const uint64_t others = heldBytes() - words_.capacity() * sizeof(uint64_t);
    if (!share_.resize(std::max(adoptedBytes_, others + least * sizeof(uint64_t)),
                       std::max(adoptedBytes_, others + most * sizeof(uint64_t))))
        return false;
    // The share may grant something between the two amounts. With a head of 20 words, a limit of
    // 100 and a first record of 10, least is 30 and most is 130; if the share covers 50 words, the
    // capacity becomes 50 and a later record asks again.
    const size_t capacity = std::min<uint64_t>(most, (share_.bytes() - others) / sizeof(uint64_t));
    OpalWordJsonWriter grown;
    grown.reserveTotal(capacity);
    // Copies head and content in place, gaps included, so the ring offset and the template
    // positions remain valid.
    grown.append(words_.data(), words_.size());
    words_ = std::move(grown);
    return true;
}

// Keeps only a pointer to the fields, so their words must outlive the record. Without fields the
// object has two members instead of three, and the key in head[2] is not copied.
EventBuffer::Record::Record(uint64_t esInfoId, uint64_t time, const uint64_t* fieldsWords, size_t count)
    : fields(fieldsWords), fieldsCount(fieldsWords ? count : 0) {
    uint64_t* end = tail;
    *end++ = kTime.word(0);
    end = OpalWordJsonWriter::putU64(end, time);
    for (uint32_t i = 0; i < kEsInfoId.wordCount(); ++i) *end++ = kEsInfoId.word(i);
    end = OpalWordJsonWriter::putU64(end, esInfoId);
    tailWords = static_cast<size_t>(end - tail);
    headWords = fieldsWords ? 3 : 2;
    // Needs both part lengths set above, since the size covers the whole record: a head of 3,
    // fields of 10 and a tail of 5 make 18. dropOldestRecord later relies on this size to find the
    // next record.
    head[0] = wordjson::kObjectHeader + size();
    head[1] = fieldsWords ? 3 : 2;
    head[2] = kFields.word(0);
}

void EventBuffer::appendRecord(const Record& record) {
    words_.append(record.head, record.headWords);
    words_.append(record.fields, record.fieldsCount);
    words_.append(record.tail, record.tailWords);
    contentWords_ += record.size();
    ++eventCount_;
}

EventAdded EventBuffer::addEvent(uint64_t esInfoId, uint64_t time, const uint64_t* fieldsWords,
                                 size_t fieldsCount) {
    const Record record(esInfoId, time, fieldsWords, fieldsCount);
    if (mode == EventBufferMode::Overwrite) return addNewest(record);
    // The limit is tested before adding, so the last record may run past it: with a limit of 100
    // and 99 words held, a record of 10 is still kept and the next one is dropped.
    if (mode == EventBufferMode::Drop && contentWords_ >= sizeLimit) return EventAdded::Dropped;
    if (!reserveRecord(record.size())) return EventAdded::NoRoom;
    appendRecord(record);
    // The record that reaches the limit is kept too; Filled only tells the caller that the buffer
    // is now full.
    return mode == EventBufferMode::Send && contentWords_ >= sizeLimit ? EventAdded::Filled
                                                                       : EventAdded::Kept;
}

// Makes room by dropping the oldest records, but reserves words first, so a refused record costs
// no older one.
EventAdded EventBuffer::addNewest(const Record& record) {
    const size_t size = record.size();
    const size_t ring = ringWords();
    // The ring grows to its limit, or to the one record longer than it, by
    // records put behind the others at its end.
    bool grows = ring < sizeLimit || size > ring;
    size_t limit = static_cast<size_t>(sizeLimit);
    if (grows) {
        if (!reserveRecord(size)) {
            // No more words: the ring keeps its length.
            if (size > ring) return EventAdded::NoRoom;
            // Falls back to reusing the ring as it is. The record fits in it, so the ring is not
            // empty and the modulo below never divides by zero.
            grows = false;
            limit = ring;
        }
    }
    while (contentWords_ != 0 && contentWords_ + size > limit) dropOldestRecord();
    // Appending only works when the newest record ends at the ring's end. A gap in front of the
    // oldest is harmless; records that wrap around, or end earlier, are first moved to the start.
    if (grows) {
        // Behind the others, which must end at the ring's end.
        if (contentWords_ == 0)
            words_.truncate(headerSize_);
        else if (oldest_ + contentWords_ != ringWords())
            straighten();
        appendRecord(record);
        return EventAdded::Kept;
    }
    // Behind the newest record, running over the ring's end to its start.
    size_t at = (oldest_ + contentWords_) % ringWords();
    // With a ring of 100, the oldest record at 8 and 87 words held, at is 95: a record of 10 fills
    // 95 to 99 and goes on at 0 to 4.
    copyIntoRing(at, record.head, record.headWords);
    copyIntoRing(at, record.fields, record.fieldsCount);
    copyIntoRing(at, record.tail, record.tailWords);
    contentWords_ += size;
    ++eventCount_;
    return EventAdded::Kept;
}

void EventBuffer::copyIntoRing(size_t& at, const uint64_t* words, size_t count) {
    const size_t ring = ringWords();
    const size_t first = std::min(count, ring - at);
    uint64_t* content = words_.data() + headerSize_;
    // Skipped for a count of 0, as for a record without fields, whose pointer is null.
    if (first) std::memcpy(content + at, words, first * sizeof(uint64_t));
    if (count > first) std::memcpy(content, words + first, (count - first) * sizeof(uint64_t));
    at = (at + count) % ring;
}

void EventBuffer::dropOldestRecord() {
    const uint64_t size = getWordJsonValueSize(words_[headerSize_ + oldest_]);
    // A size of 0 would keep the loop in addNewest running forever, and one above the content
    // would wrap the counter.
    if (size == 0 || size > contentWords_) throw OpalErrorWordJsonEncodingError("Out of data.");
    contentWords_ -= static_cast<size_t>(size);
    oldest_ = contentWords_ == 0 ? 0 : (oldest_ + static_cast<size_t>(size)) % ringWords();
    --eventCount_;
}

void EventBuffer::straighten() {
    uint64_t* content = words_.data() + headerSize_;
    // Rotates the whole ring, gap included, so the gap ends up behind the records and is cut off
    // below. With a ring of 100, the oldest at 95 and 12 words held, words 95 to 99 and 0 to 6
    // become 0 to 11. In the other modes nothing moves.
    std::rotate(content, content + oldest_, content + ringWords());
    oldest_ = 0;
    words_.truncate(headerSize_ + contentWords_);
}

void EventBuffer::prepareCallback(EventBufferReason reason) {
    straighten();
    // Copied afresh each time, so the additions below start from the sizes of an empty array and
    // do not pile up over several sends.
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

// The result points into words_ and holds only until the buffer is next changed, lent or
// destroyed.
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
    // Keeps the capacity and the head for the next round; the head's old words are overwritten
    // when a template is placed.
    words_.truncate(headerSize_);
    oldest_ = 0;
    contentWords_ = 0;
    eventCount_ = 0;
}

}  // namespace r0main
}  // namespace opal
