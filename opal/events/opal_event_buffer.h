#pragma once
// An event buffer: the events of several streams collected as WordJSON
// records behind a header area, so that a callback request or a step answer
// is formed by writing a prepared head in front of the records and patching
// a few words, never by copying the records.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "opal/core/opal_wordjson_writer.h"
#include "opal/msg/opal_connection_budget.h"
#include "opal/msg/opal_request_origin.h"

namespace opal {
namespace r0main {

enum class EventBufferMode { Send, Overwrite, Drop };

// Why a buffer's callback is sent.
enum class EventBufferReason { Send, Flush };

// What addEvent did with a record: kept it, kept it and filled a "send"
// buffer (which is to be sent), dropped it as a full "drop" buffer does, or
// found no room in the budget for it (nothing changed).
enum class EventAdded { Kept, Filled, Dropped, NoRoom };

class EventBuffer {
public:
    // "send", "overwrite" or "drop"; false for any other text.
    static bool parseMode(const std::string& text, EventBufferMode& mode);

    // Builds both templates for the buffer's callback (ebcFunc at
    // ebcInstId, with sInstId the owner's instance) and its step answer.
    EventBuffer(EventBufferMode mode, uint64_t sizeLimitWords, const std::string& ebcFunc, uint64_t ebcInstId,
                bool syncEbc, uint64_t evBufId, uint64_t ownerInstId);
    EventBuffer(const EventBuffer&) = delete;
    EventBuffer& operator=(const EventBuffer&) = delete;

    // Appends one record ({"fields", "time", "esInfoId"}, "fields" only when
    // fieldsWords is not null) as the mode allows. An "overwrite" buffer
    // keeps the newest records that fit in its limit together (the newest
    // alone when it is longer), in a ring of words that it never moves while
    // it fills. Every word the buffer allocates is taken from its budget
    // share first: past the share's bounds an "overwrite" buffer keeps the
    // newest records that fit in the words it has (NoRoom for a record
    // longer than them), and any other gives NoRoom.
    EventAdded addEvent(uint64_t esInfoId, uint64_t time, const uint64_t* fieldsWords, size_t fieldsCount);
    // Writes the callback head in front of the records, the oldest first;
    // the message then runs from word 0 to the end of the words.
    void prepareCallback(EventBufferReason reason);
    // Writes the step answer to requestId in front of the records, the
    // oldest first, and
    // returns its first word; valid until the buffer changes.
    const uint64_t* buildSyncStepResponse(uint64_t requestId);
    // Drops every record.
    void reset();

    // Where the callback's request message sits once prepared.
    size_t paramsIndex() const { return callbackParams_; }
    size_t contentWords() const { return contentWords_; }
    size_t headerSize() const { return headerSize_; }
    // The bytes the buffer holds: its words in use or not (also those lent
    // to a send, and the head kept spare for one), its templates and its
    // callback's name.
    uint64_t heldBytes() const;
    uint64_t eventCount() const { return eventCount_; }
    // The prepared callback's words, lent to its request while it is sent;
    // the buffer collects the events that arrive meanwhile in fresh words.
    OpalWordJsonWriter lendWords();
    // After the send: the lent words come back emptied, unless events
    // arrived meanwhile, which stay, or unless they grew past the limit and
    // one record, which are given back.
    void takeBackWords(OpalWordJsonWriter&& words);

    // Takes share as the buffer's part of its debugger's budget: at least
    // what the share holds now, and all that the buffer holds beyond.
    void adoptShare(OpalConnectionBudget::Share share);

    const EventBufferMode mode;
    const uint64_t sizeLimit;
    const std::string callbackFunction;
    const uint64_t callbackInstance;
    const bool syncEbc;
    // The connection that made it (see OpalReceivedRequest::owner), and a
    // kept copy of its origin (null: the program's): the buffer's streams
    // are made and dropped for it alone.
    uint64_t owner = 0;
    std::shared_ptr<const OpalRequestOrigin> ownerOrigin;
    // Its number among the instance's buffers, never given to another: its
    // id is given again once it is destroyed, so an id kept for later is
    // checked against it.
    uint64_t serial = 0;
    // (esId, source instance id) of each stream made for the buffer; the
    // position is the esInfoId of its events.
    std::vector<std::pair<uint64_t, uint64_t>> streams;
    // What each of those streams takes of the debugger's budget.
    std::vector<OpalConnectionBudget::Share> streamShares;

private:
    // The words past its limit that a buffer keeps after a send, for the
    // record that reached the limit; words grown for a longer one go back.
    static constexpr size_t kKeptRecordWords = 512;

    void buildCallbackTemplate(uint64_t evBufId, uint64_t ownerInstId);
    void buildResponseTemplate();
    // One record in three parts: the Object's head (and the "fields" key),
    // the event's "fields" words, read where the event lies, and the tail
    // ("time" and "esInfoId").
    struct Record {
        Record(uint64_t esInfoId, uint64_t time, const uint64_t* fieldsWords, size_t fieldsCount);
        size_t size() const { return headWords + fieldsCount + tailWords; }
        uint64_t head[3];
        size_t headWords;
        const uint64_t* fields;
        size_t fieldsCount;
        uint64_t tail[6];
        size_t tailWords;
    };

    // Empty words with the header area.
    void resetWords();
    // Makes room for words more words behind those in use, within the
    // budget share (at once for the limit and the record when it can);
    // false when the share cannot grow to hold them.
    bool reserveRecord(size_t words);
    // The share at what the buffer holds, never below what it adopted.
    void settleShare();
    // The "overwrite" mode's addEvent: the oldest records dropped, then the
    // record put behind the others.
    EventAdded addNewest(const Record& record);
    void appendRecord(const Record& record);
    // Copies words into the ring at its offset at (running over its end to
    // its start); at moves behind them.
    void copyIntoRing(size_t& at, const uint64_t* words, size_t count);
    // Drops the oldest record of the ring; "Out of data." when its size
    // runs past the content.
    void dropOldestRecord();
    // The words behind the header area as the ring holds them.
    size_t ringWords() const { return words_.size() - headerSize_; }
    // Moves the records to the start of the ring, oldest first, and cuts
    // the words behind them.
    void straighten();
    // Copies a template into the header area so that it ends there; returns
    // its first index.
    size_t placeTemplate(const std::vector<uint64_t>& words);

    // The header area, then the content: the records in arrival order, but
    // in "overwrite" mode a ring, as long as the limit or a little longer,
    // whose oldest record starts at oldest_ and whose newest may run over
    // its end to its start.
    OpalWordJsonWriter words_;
    size_t oldest_ = 0;
    size_t contentWords_ = 0;
    // The capacity of the words lent to a send, 0 when none are.
    size_t lentWords_ = 0;
    // What the buffer's share never falls below.
    uint64_t adoptedBytes_ = 0;
    OpalConnectionBudget::Share share_;
    uint64_t eventCount_ = 0;
    size_t headerSize_ = 0;
    std::vector<uint64_t> responseTemplate_;
    // Indexes within the response template, then within words_ once placed.
    size_t responseObject_ = 0;
    size_t responseArray_ = 0;
    std::vector<uint64_t> callbackTemplate_;
    size_t callbackParams_ = 0;
    size_t callbackReason_ = 0;
    size_t callbackArray_ = 0;
};

}  // namespace r0main
}  // namespace opal
