// Helpers shared by the checkpoint tests: streams kept in memory that can be
// made to misbehave, an owner with a trace registry, a log of the checkpoint
// events, and a checkpoint object with a small state.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/checkpoint/base_checkpoint.h"
#include "framework/checkpoint/checkpoint_trace_sources.h"
#include "framework/trace/component_trace.h"

namespace checkpoint_test {

class MemoryStreams : public cp::CheckpointStreamInterface {
public:
    std::map<std::string, std::string> streams;
    // Names whose open answers -1.
    std::set<std::string> refused;
    // At most this many bytes move per read or write.
    int32_t pieceBytes = std::numeric_limits<int32_t>::max();
    // What read and write answer instead of moving bytes, when set: 0 for a
    // provider that makes no progress, -1 for one that fails, more than asked
    // for one that overstates.
    std::function<int32_t(int32_t asked)> override;
    int readCalls = 0;
    int writeCalls = 0;

    bool exists(const char* name) override { return streams.count(name) != 0; }

    int32_t open(const char* name, int32_t mode) override {
        if (refused.count(name) != 0 || (mode == READ && streams.count(name) == 0)) return -1;
        if (mode == WRITE) streams[name].clear();
        open_.push_back({name, 0});
        return static_cast<int32_t>(open_.size() - 1);
    }

    void close(int32_t) override {}

    int32_t read(int32_t handle, void* buffer, int32_t count) override {
        ++readCalls;
        if (override) return override(count);
        OpenStream& stream = open_.at(handle);
        const std::string& bytes = streams.at(stream.name);
        const auto n = static_cast<int32_t>(
            std::min<std::size_t>({static_cast<std::size_t>(count), static_cast<std::size_t>(pieceBytes),
                                   bytes.size() - stream.position}));
        std::memcpy(buffer, bytes.data() + stream.position, static_cast<std::size_t>(n));
        stream.position += static_cast<std::size_t>(n);
        return n;
    }

    int32_t write(int32_t handle, const void* buffer, int32_t count) override {
        ++writeCalls;
        if (override) return override(count);
        const int32_t n = std::min(count, pieceBytes);
        streams.at(open_.at(handle).name)
            .append(static_cast<const char*>(buffer), static_cast<std::size_t>(n));
        return n;
    }

private:
    struct OpenStream {
        std::string name;
        std::size_t position;
    };
    std::vector<OpenStream> open_;
};

// A debug interface that answers only "loom.ComponentTrace".
class TraceOwner : public quorix::CAInterface {
public:
    loom::ComponentTrace registry;

    quorix::CAInterface* findInterface(const char* name, uint32_t, uint32_t*) override {
        return std::strcmp(name, "loom.ComponentTrace") == 0 ? &registry : nullptr;
    }
};

// The checkpoint events of one registry as lines: the source name, and for
// CHECKPOINT_MESSAGE ": " and the message.
class EventLog {
public:
    std::vector<std::string> lines;

    explicit EventLog(loom::ComponentTrace& registry) {
        for (const auto* source : {&cp::kSaveStartSource, &cp::kSaveEndSource, &cp::kRestoreStartSource,
                                   &cp::kRestoreEndSource, &cp::kMessageSource}) {
            const bool isMessage = source == &cp::kMessageSource;
            listeners_.push_back(std::make_unique<Listener>(Listener{this, source->name, isMessage}));
            registry.getTraceSourceByName(source->name)
                ->getEventClass(isMessage ? 1 : 0)
                ->registerCallback(&Listener::deliver, listeners_.back().get());
        }
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> result;
        const std::string prefix = std::string(cp::kMessageSource.name) + ": ";
        for (const std::string& line : lines)
            if (line.compare(0, prefix.size(), prefix) == 0) result.push_back(line.substr(prefix.size()));
        return result;
    }

private:
    struct Listener {
        EventLog* log;
        const char* name;
        bool isMessage;

        // A message record holds the class id, the text's length (both
        // 16-bit) and the zero-terminated text.
        static void deliver(void* self, QTX::v1::EventClass* eventClass, const uint8_t* record) {
            const auto* listener = static_cast<Listener*>(self);
            std::string line = listener->name;
            if (listener->isMessage) {
                const auto* text = reinterpret_cast<const char*>(record + 4);
                line += ": " + std::string(text, strnlen(text, eventClass->getRecordSize() - 4));
            }
            listener->log->lines.push_back(line);
        }
    };
    std::vector<std::unique_ptr<Listener>> listeners_;
};

struct Region {
    uint64_t base = 0;
    uint32_t size = 0;
    bool operator==(const Region& other) const { return base == other.base && size == other.size; }
};

struct State {
    uint32_t counter = 0;
    double ratio = 0;
    std::string label;
    std::vector<Region> regions;
    bool operator==(const State& other) const {
        return counter == other.counter && ratio == other.ratio && label == other.label &&
               regions == other.regions;
    }
};

inline State sampleState() {
    return State{7, 0.1, "main memory", {{0x1000, 4096}, {0x20000000, 65536}}};
}

// Keeps a State in the JSON stream "root" unless given another routine.
class StateCheckpoint : public cp::BaseCheckpoint {
public:
    using BaseCheckpoint::BaseCheckpoint;
    using BaseCheckpoint::operation;
    using BaseCheckpoint::provider;
    using BaseCheckpoint::setStreamLimit;

    State state;
    std::function<void(StateCheckpoint&)> routine;

    void performCheckpoint() override {
        if (routine)
            routine(*this);
        else
            describe(*openStream("root"));
    }

    void describe(cp::SerializationInterface& s) {
        s.field("counter", &state.counter);
        s.field("ratio", &state.ratio);
        s.field("label", &state.label);
        uint64_t count = state.regions.size();
        s.start_array("regions", &count);
        if (!s.isSaving()) state.regions.resize(count);
        for (Region& region : state.regions) {
            s.start_object(nullptr);
            s.field("base", &region.base);
            s.field("size", &region.size);
            s.end_object(nullptr);
        }
        s.end_array("regions");
    }
};

}  // namespace checkpoint_test
