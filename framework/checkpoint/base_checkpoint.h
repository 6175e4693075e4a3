// The base of every checkpoint object: runs a save or a restore through a
// stream provider, hands the derived routine JSON serializers bound to named
// streams that all open with the same header, writes the saved streams at
// the end, and turns serialization errors into a CHECKPOINT_MESSAGE event and
// a false result.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "framework/checkpoint/checkpoint_interface.h"
#include "framework/checkpoint/serialization_interface.h"
#include "framework/trace/event_source.h"

namespace cp {

class BaseCheckpoint : public CheckpointInterface, public SerializationInterface::Callback {
public:
    // `owner` is the owning component's debug interface (not owned, may be
    // null): it answers interface look-ups and holds the trace registry.
    explicit BaseCheckpoint(quorix::CAInterface* owner);

    // The most bytes a JSON stream may hold on restore unless the derived
    // class sets another limit.
    static constexpr uint64_t kDefaultStreamLimit = uint64_t{256} << 20;
    ~BaseCheckpoint() override = default;
    BaseCheckpoint(const BaseCheckpoint&) = delete;
    BaseCheckpoint& operator=(const BaseCheckpoint&) = delete;

    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override;
    bool save(CheckpointStreamInterface* streams) override;
    bool restore(CheckpointStreamInterface* streams) override;

    // The derived routine for the running operation: opens its JSON streams
    // with openStream and describes its state on their serializers.
    virtual void performCheckpoint() = 0;
    // Describes the stream's preconditions inside its header: written on
    // save, compared on restore. Nothing by default.
    virtual void serializePreconditions(const char* streamName, SerializationInterface* serializer);
    // The name written into every stream header: the owner's target name.
    virtual std::string getComponentName();
    // Emits CHECKPOINT_MESSAGE with the text.
    void reportMessage(const char* text) override;

    void emitSaveStart() { saveStart_.fire(); }
    void emitSaveEnd() { saveEnd_.fire(); }
    void emitRestoreStart() { restoreStart_.fire(); }
    void emitRestoreEnd() { restoreEnd_.fire(); }

    // Stream helpers; each answers false for a provider error, for a
    // provider that makes no progress or answers more than was asked, and
    // never throws.
    static bool readStreamFully(CheckpointStreamInterface* streams, int32_t handle, void* buffer,
                                uint32_t count);
    static bool writeStreamFully(CheckpointStreamInterface* streams, int32_t handle, const void* buffer,
                                 uint32_t count);
    // Replaces `text` with the stream's whole content (unchanged on error).
    // A stream of more than `limit` bytes is an error too, which sets
    // `overLimit` when given; it is not read past the limit.
    static bool readStreamToEnd(CheckpointStreamInterface* streams, int32_t handle, std::stringstream& text,
                                uint64_t limit = UINT64_MAX, bool* overLimit = nullptr);
    static bool writeStreamText(CheckpointStreamInterface* streams, int32_t handle,
                                const std::stringstream& text);
    static bool loadStreamFile(CheckpointStreamInterface* streams, const char* name, std::stringstream& text,
                               uint64_t limit = UINT64_MAX, bool* overLimit = nullptr);
    static bool saveStreamFile(CheckpointStreamInterface* streams, const char* name,
                               const std::stringstream& text);

    // The elements of one array at the top level of a JSON stream, handed
    // over one by one on restore as the stream is read.
    struct StreamedArray {
        // The array's member name.
        const char* name;
        // Gets a restore serializer on an Array that holds the element:
        // the element is read with unnamed calls (start_object(nullptr), ...).
        std::function<void(SerializationInterface& element)> take;
    };

    // For performCheckpoint: the serializer of the new JSON stream `name`,
    // positioned after its header and valid until the run ends. On restore,
    // the elements of the array `streamed` names (when given) go to its
    // `take` as they are read, before the header is compared, and the
    // serializer holds that array empty: a long list is never held whole.
    SerializationInterface* openStream(const char* name, const StreamedArray* streamed = nullptr);

protected:
    Operation operation() const { return operation_; }
    // The provider of the running operation; null outside a run.
    CheckpointStreamInterface* provider() const { return provider_; }
    // The most bytes a JSON stream may hold on restore: a longer one is
    // refused before it is read whole.
    void setStreamLimit(uint64_t bytes) { streamLimit_ = bytes; }

private:
    bool run(CheckpointStreamInterface* streams, Operation operation);
    bool storeSavedStreams();
    std::unique_ptr<SerializationInterface> openForSave(const char* name, const std::string& component);
    std::unique_ptr<SerializationInterface> openForRestore(const char* name, const std::string& component,
                                                           const StreamedArray* streamed);
    void registerTraceSources();

    Operation operation_ = SAVE;
    CheckpointStreamInterface* provider_ = nullptr;
    uint64_t streamLimit_ = kDefaultStreamLimit;
    quorix::CAInterface* owner_;
    std::map<std::string, std::unique_ptr<SerializationInterface>> openStreams_;
    loom::EventSource<> saveStart_;
    loom::EventSource<> saveEnd_;
    loom::EventSource<> restoreStart_;
    loom::EventSource<> restoreEnd_;
    loom::EventSource<const char*> message_;
};

}  // namespace cp
