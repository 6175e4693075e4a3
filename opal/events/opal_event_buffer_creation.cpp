// The streams of a new event buffer: each asked of its source's instance,
// which may be a debugger's, once the one before has been answered. The
// creation waits for the answers; the thread that serves the instance does
// not.
#include <memory>
#include <string>

#include "opal/core/opal_error_exception.h"
#include "opal/events/opal_event_keys.h"
#include "opal/events/opal_instance_event.h"
#include "opal/records/opal_record_arguments.h"
#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

using namespace recordkeys;
using namespace eventkeys;

namespace {

constexpr char kBufferCallbackFunction[] = "ec_eventBuffer";

}  // namespace

OpalInstanceEvent::BufferCreation::BufferCreation(OpalHeldRequest request, uint64_t evBufId,
                                                  std::shared_ptr<EventBuffer> buffer,
                                                  std::vector<EventStreamInfo> infos)
    : request(std::move(request)), evBufId(evBufId), buffer(std::move(buffer)), infos(std::move(infos)) {}

void OpalInstanceEvent::addBufferStreams(const std::shared_ptr<BufferCreation>& creation) {
    // An answer given at once is taken by this loop, so that streams answered
    // in turn never nest.
    while (!creation->ended && creation->next < creation->infos.size()) {
        creation->sending = true;
        creation->answeredWhileSending = false;
        askForBufferStream(creation);
        creation->sending = false;
        if (!creation->answeredWhileSending && !creation->ended) return;
    }
    if (creation->ended) return;
    creation->ended = true;
    instance_->functionDecoder.resume(creation->request, [&](OpalReceivedRequest& request) {
        answerBufferCreated(request, creation->evBufId, creation->infos);
    });
}

void OpalInstanceEvent::answerBufferCreated(OpalReceivedRequest& request, uint64_t evBufId,
                                            const std::vector<EventStreamInfo>& infos) {
    answerResult(*instance_, request, [&](OpalWordJsonWriter& writer) {
        RecordObjectWriter result(writer);
        result.addU64(kEvBufId, evBufId);
        result.add(kEventStreamInfos,
                   [&](OpalWordJsonWriter& w) { writeRecordArray(w, infos, writeEventStreamInfo); });
    });
}

void OpalInstanceEvent::askForBufferStream(const std::shared_ptr<BufferCreation>& creation) {
    // The buffer's streams are the program's work for the buffer's
    // connection: they call the buffer back, and are its, where they live, so
    // that only it may touch them and a drop of their ids touches nothing
    // else. What they ask of a debugger counts for it.
    const OpalProgramWork program(creation->buffer->ownerOrigin.get());
    EventStreamInfo& info = creation->infos[creation->next];
    auto ask = std::make_shared<OpalOutgoingRequest>();
    if (info.evSrcId == kAllOnes) {
        beginEventGetEventSource(*ask, info.instId, info.evSrcName);
    } else {
        // The stream counts for the buffer's debugger on the source's
        // instance, with the names and options it is given.
        OpalWordJsonWriter given;
        writeEventStreamInfo(given, info);
        OpalConnectionBudget::Refusal refusal;
        if (!takeStreamForOrigin(creation->request.open().origin(), info.instId,
                                 kStreamBytes + given.size() * sizeof(uint64_t), creation->share, refusal)) {
            failBufferCreation(*creation, E_error_creating_event_stream, streamRefusalText(refusal));
            return;
        }
        OpalEventStreamCreateArgs args;
        args.evSrcId = info.evSrcId;
        args.ecInstId = instance_->getInstId();
        args.fields = info.hasFields ? &info.fields : nullptr;
        args.ecFunc = kBufferCallbackFunction;
        args.options = &info.options;
        beginEventStreamCreate(*ask, info.instId, args);
    }
    instance_->requestSender.sendRequestThen(ask, [this, creation](OpalOutgoingRequest& answered) {
        takeBufferStreamAnswer(*creation, answered);
        if (creation->sending) {
            creation->answeredWhileSending = true;
            return;
        }
        addBufferStreams(creation);
    });
}

void OpalInstanceEvent::takeBufferStreamAnswer(BufferCreation& creation, OpalOutgoingRequest& answered) {
    EventStreamInfo& info = creation.infos[creation.next];
    const bool sourceAsked = info.evSrcId == kAllOnes;
    try {
        if (eventBuffers_[creation.evBufId] != creation.buffer) {
            // Destroyed while the source's instance was asked.
            if (!sourceAsked && answered.errorCode == E_ok) {
                uint64_t esId = 0;
                answered.result.readU64(esId);
                instance_->dropEventStream(info.instId, esId, creation.buffer->ownerOrigin.get());
            }
            failBufferCreation(creation, E_unknown_event_buffer_id,
                               "Unknown event buffer id (in eventBuffer_create())");
            return;
        }
        if (answered.errorCode != E_ok) {
            failBufferCreation(creation, answered.errorCode, answered.errorMessage);
            return;
        }
        if (sourceAsked) {
            EventSourceInfo source;
            readEventSourceInfo(answered.result, source);
            info.evSrcId = source.evSrcId;
            return;
        }
        answered.result.readU64(info.esId);
    } catch (const OpalErrorException& failure) {
        failBufferCreation(creation, failure.getErrorCode(), failure.getMessage());
        return;
    }
    EventBuffer& buffer = *creation.buffer;
    buffer.streams.emplace_back(info.esId, info.instId);
    buffer.streamShares.push_back(std::move(creation.share));
    bufferStreams_[{info.instId, info.esId}] =
        routeFor(creation.evBufId, creation.next, info.instId, info.evSrcId);
    ++creation.next;
}

OpalInstanceEvent::BufferRoute OpalInstanceEvent::routeFor(uint64_t evBufId, uint64_t esInfoId,
                                                           uint64_t instId, uint64_t evSrcId) const {
    BufferRoute route{evBufId, esInfoId, instId, 0};
    // A proxy's streams live at its target, whose holder emits their
    // records under the proxy's instance.
    const auto entry = instId == instance_->getInstId() ? entries_.find(evSrcId) : entries_.end();
    if (entry == entries_.end() || !entry->second.inUse || !entry->second.isProxy) return route;
    route.emitterInstId = entry->second.proxyTargetInstId;
    const auto share = proxyShares_.find(evSrcId);
    if (share != proxyShares_.end()) route.proxyOwner = share->second.owner;
    return route;
}

void OpalInstanceEvent::failBufferCreation(BufferCreation& creation, OpalErrorCode code,
                                           const std::string& text) {
    creation.ended = true;
    // The streams made so far go with it, unless it was destroyed meanwhile.
    if (eventBuffers_[creation.evBufId] == creation.buffer) destroyEventBuffer(creation.evBufId);
    instance_->functionDecoder.resume(creation.request, [&](OpalReceivedRequest& request) {
        answerError(*instance_, request, code, text.c_str());
    });
}

}  // namespace r0main
}  // namespace opal
