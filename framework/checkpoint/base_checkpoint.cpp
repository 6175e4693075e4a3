/*
 * Runs a component's checkpoint in either direction through one path: save and restore wrap the
 * same run in their own events, and run calls the derived performCheckpoint. That routine asks
 * openStream for serializers, which stay in openStreams_ until the run ends. On save they build
 * JSON in memory, and it reaches the provider only after the routine has finished; on restore each
 * stream is read and its header compared before its serializer is handed out. Serialization errors
 * thrown along the way become a message and a false result.
 */
#include "framework/checkpoint/base_checkpoint.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "debug/core/qedi.h"
#include "framework/checkpoint/checkpoint_stream_header.h"
#include "framework/checkpoint/checkpoint_trace_sources.h"
#include "framework/checkpoint/json_serialization.h"
#include "framework/json/json_stream_reader.h"
#include "framework/json/json_writer.h"
#include "framework/trace/component_trace.h"

namespace cp {

namespace {

using SerializationError = loom::JSONValue::SerializationException;

// What the header compare reads of a saved stream: its header members, so
// that the compare does not copy the state after them. A value that is no
// Object is kept whole, for the compare to refuse as before.
loom::JSONValue headerOf(const loom::JSONValue& saved) {
    if (saved.getType() != loom::JSONValue::Object) return saved;
    loom::JSONValue header = loom::JSONValue::makeObject();
    // A member the stream lacks is left out here too, so the compare meets its absence rather than
    // a made-up value.
    for (const char* key : kHeaderMembers)
        if (saved.hasKey(key)) header.insert(key, saved.get(key));
    return header;
}

}  // namespace

BaseCheckpoint::BaseCheckpoint(quorix::CAInterface* owner)
    : owner_(owner),
      saveStart_(kSaveStartSource.name, kSaveStartSource.description),
      saveEnd_(kSaveEndSource.name, kSaveEndSource.description),
      restoreStart_(kRestoreStartSource.name, kRestoreStartSource.description),
      restoreEnd_(kRestoreEndSource.name, kRestoreEndSource.description),
      message_(kMessageSource.name, kMessageSource.description) {
    // The field is added before registration, so the registry is never given a message source
    // without it.
    message_.addField(kMessageField.name, kMessageField.description, QTX::v1::kFieldString, 0,
                      kMessageMaxBytes);
    registerTraceSources();
}

void BaseCheckpoint::registerTraceSources() {
    if (owner_ == nullptr) return;
    auto* registry =
        dynamic_cast<loom::ComponentTrace*>(owner_->findInterface("loom.ComponentTrace", 0, nullptr));
    if (registry == nullptr) return;
    // The list type is spelled out because the message source differs in type from the other four;
    // they meet only as pointers to their base.
    for (loom::EventSourceBase* source : std::initializer_list<loom::EventSourceBase*>{
             &saveStart_, &saveEnd_, &restoreStart_, &restoreEnd_, &message_})
        registry->addEventSource(source);
}

quorix::CAInterface* BaseCheckpoint::findInterface(const char* name, uint32_t minRevision,
                                                   uint32_t* revision) {
    return owner_ != nullptr ? owner_->findInterface(name, minRevision, revision) : nullptr;
}

bool BaseCheckpoint::save(CheckpointStreamInterface* streams) {
    // The end event follows a run that returned false as well, so the message of a serialization
    // error falls between the two events.
    emitSaveStart();
    const bool result = run(streams, SAVE);
    emitSaveEnd();
    return result;
}

bool BaseCheckpoint::restore(CheckpointStreamInterface* streams) {
    emitRestoreStart();
    const bool result = run(streams, RESTORE);
    emitRestoreEnd();
    return result;
}

bool BaseCheckpoint::run(CheckpointStreamInterface* streams, Operation operation) {
    // An exception other than a serialization error leaves the run without
    // storing anything; the object is idle again all the same, so the next
    // run does not meet the streams of this one.
    struct EndOfRun {
        BaseCheckpoint& self;
        ~EndOfRun() {
            self.openStreams_.clear();
            self.provider_ = nullptr;
        }
    } endOfRun{*this};

    // Set before performCheckpoint, since openStream picks its direction from operation_ and
    // restores through provider_.
    provider_ = streams;
    operation_ = operation;
    bool result = true;
    try {
        performCheckpoint();
    } catch (const SerializationError& error) {
        reportMessage(("Error: " + std::string(error.what())).c_str());
        result = false;
    }
    // Reached after a serialization error too: the streams opened until then are still written,
    // but the result stays false. It must come before endOfRun is destroyed, which drops the
    // serializers and the provider.
    if (operation_ == SAVE && !storeSavedStreams()) result = false;
    return result;
}

bool BaseCheckpoint::storeSavedStreams() {
    bool stored = true;
    for (const auto& [name, serializer] : openStreams_) {
        const auto* saved = dynamic_cast<const JSONSerialization<SAVE>*>(serializer.get());
        if (saved == nullptr) continue;
        std::stringstream text;
        loom::JSONCheckpointWriter(false, true).write(text, saved->root());
        // One stream that cannot be written does not stop the others; they go out in name order,
        // the order of the map.
        if (!saveStreamFile(provider_, name.c_str(), text)) stored = false;
    }
    return stored;
}

SerializationInterface* BaseCheckpoint::openStream(const char* name, const StreamedArray* streamed) {
    // A null name becomes the empty name, so the helpers and serializePreconditions always get a
    // valid string.
    const std::string streamName = name != nullptr ? name : "";
    const std::string component = getComponentName();
    std::unique_ptr<SerializationInterface> serializer =
        operation_ == SAVE ? openForSave(streamName.c_str(), component)
                           : openForRestore(streamName.c_str(), component, streamed);
    // A map keeps its entries in place, so the returned pointer survives later openStream calls. A
    // name opened twice in one run is refused only here, after the second serializer has been
    // made; the first one stays in the map.
    const auto [entry, added] = openStreams_.emplace(streamName, std::move(serializer));
    if (!added) throw SerializationError("Stream \"" + streamName + "\" is already open");
    return entry->second.get();
}

std::unique_ptr<SerializationInterface> BaseCheckpoint::openForSave(const char* name,
                                                                    const std::string& component) {
    auto serializer = std::make_unique<JSONSerialization<SAVE>>(this);
    // The header goes in first, so whatever the derived routine writes follows it. Restore passes
    // through the same serializeStreamHeader, which keeps the two descriptions of the header in
    // step.
    serializeStreamHeader(*serializer, component,
                          [&](SerializationInterface& header) { serializePreconditions(name, &header); });
    return serializer;
}

std::unique_ptr<SerializationInterface> BaseCheckpoint::openForRestore(const char* name,
                                                                       const std::string& component,
                                                                       const StreamedArray* streamed) {
    std::stringstream text;
    bool overLimit = false;
    // The flag tells a stream that is too long from one that cannot be read, as both return false.
    // With the default limit, 268435456 bytes still pass and one more is refused.
    if (!loadStreamFile(provider_, name, text, streamLimit_, &overLimit)) {
        if (overLimit)
            throw SerializationError("Stream \"" + std::string(name) + "\" holds more than " +
                                     std::to_string(streamLimit_) + " bytes, more than this object reads");
        throw SerializationError("Failed to read stream");
    }
    loom::JSONValue saved;
    loom::JSONStreamReader reader(text);
    if (streamed != nullptr)
        reader.streamMemberElements(streamed->name, [&](loom::JSONValue&& element) {
            // The element is wrapped in an array of one because the taker reads it with unnamed
            // calls, which need an Array around it. Elements are taken during the parse, so a
            // later syntax error or header mismatch fails the restore after some have already been
            // delivered.
            loom::JSONValue holder = loom::JSONValue::makeArray();
            holder.append(std::move(element));
            JSONSerialization<RESTORE> serializer(this, std::move(holder));
            streamed->take(serializer);
        });
    if (!reader.parse(saved, false)) throw SerializationError("Error parsing JSON");

    // Compared on a copy of the header members, which leaves the parsed document whole for the
    // restore serializer made below.
    JSONSerialization<COMPARE> header(this, headerOf(saved));
    serializeStreamHeader(header, component,
                          [&](SerializationInterface& compare) { serializePreconditions(name, &compare); });
    if (!header.isConsistent()) throw SerializationError("Checkpointing preconditions do not hold true");
    return std::make_unique<JSONSerialization<RESTORE>>(this, std::move(saved));
}

void BaseCheckpoint::serializePreconditions(const char*, SerializationInterface*) {}

std::string BaseCheckpoint::getComponentName() {
    auto* debugInterface =
        owner_ != nullptr ? dynamic_cast<quorix::QEDI*>(owner_->findInterface("quorix.QEDI2", 0, nullptr))
                          : nullptr;
    // No owner, no such interface or a failed query all give an empty component name, not an
    // error.
    if (debugInterface == nullptr) return {};
    quorix::QEDITargetFeatures_t features{};
    if (debugInterface->QEDIGetTargetFeatures(&features) != 0) return {};
    // The length is bounded by the array, since a name that fills it would have no terminator.
    return std::string(features.featureName, strnlen(features.featureName, sizeof features.featureName));
}

void BaseCheckpoint::reportMessage(const char* text) {
    message_.fire(text != nullptr ? text : "");
}

}  // namespace cp
