// Test parts around the processor core: a memory behind a slave bus port
// that records every access with its attributes (channels are not
// terminated, so each access arrives), aborts chosen addresses and may hold
// a hole, and a recorder of the values driven on a signal output.
#pragma once

#include "bus/interconnect/aborting_request_endpoint.h"
#include "bus/protocol/bus_ports.h"
#include "bus/records/downstream_request.h"
#include "bus/records/request_record.h"
#include "bus/channel/channel.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/protocol/signal_protocols.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace core_test {

class RecordingMemory {
public:
    struct Access {
        bool read;
        uint64_t address;
        uint32_t bytes;  // beats times beat bytes
        uint32_t beats;
        uint32_t beatBytes;
        qfx::TransactionAttributes attributes;
    };

    RecordingMemory() {
        loom::bindBehaviour<&RecordingMemory::doRead>(port.connector.doReadAccess, this);
        loom::bindBehaviour<&RecordingMemory::doWrite>(port.connector.doWriteAccess, this);
    }

    void storeWord(uint64_t address, uint32_t value) {
        for (uint32_t i = 0; i < 4; ++i) bytes[address + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    uint8_t byteAt(uint64_t address) const {
        const auto found = bytes.find(address);
        return found == bytes.end() ? 0 : found->second;
    }

    // Host memory at [blockBase, blockBase + block.size()): served from it
    // and, to a request that asks for direct access, granted whole.
    void grantBlock(uint64_t base, size_t size) {
        blockBase = base;
        block.assign(size, 0);
    }

    qfx::Bus port{false};
    std::map<uint64_t, uint8_t> bytes;
    std::vector<uint8_t> block;
    uint64_t blockBase = 0;
    // An access that touches one of these addresses aborts and moves nothing.
    std::set<uint64_t> failing;
    std::vector<Access> accesses;
    // Where nothing is mapped: an access there is not recorded; its route,
    // narrowed to the hole's part of its page, ends at an end point that
    // aborts every request and counts those it answers in holeAnswers. It
    // says it does nothing else when holeAbortsAlike.
    qfx::AddressRange hole;
    bool holeAbortsAlike = true;
    uint64_t holeAnswers = 0;

private:
    template <typename Access_>
    class HoleEnd : public qfx::AbortingDownStreamRequestEndpoint<Access_> {
    public:
        explicit HoleEnd(RecordingMemory& memory) : memory_(memory) {}
        qfx::Tx_Result handleRequest(qfx::DownstreamRequest<Access_>* request) override {
            ++memory_.holeAnswers;
            return qfx::AbortingDownStreamRequestEndpoint<Access_>::handleRequest(request);
        }
        bool failsEveryRequestAlike(const qfx::TransactionAttributes& /*key*/) const override {
            return memory_.holeAbortsAlike;
        }

    private:
        RecordingMemory& memory_;
    };

    template <typename Access_>
    qfx::Tx_Result endInHole(qfx::DownstreamRequest<Access_>* request, HoleEnd<Access_>& end) {
        const uint64_t page = request->address & ~uint64_t{0xFFF};
        const qfx::AddressRange part = loom::intersect(hole, qfx::AddressRange{page, page + 0xFFF});
        request->channel->remap(part.first, part.last, part.first);
        return end.terminateChannel(request);
    }

    template <typename Access_>
    qfx::Tx_Result serve(qfx::DownstreamRequest<Access_>* request) {
        qfx::RequestRecord& record = *request->request;
        const uint32_t length = record.beats * record.getAccessWidth();
        accesses.push_back({Access_::isRead, request->address, length, record.beats, record.getAccessWidth(),
                            request->channel->key});
        bool fails = false;
        for (uint32_t i = 0; i < length; ++i) fails = fails || failing.count(request->address + i) != 0;
        const qfx::Tx_Result result = fails ? qfx::Tx_Result::ABORT : qfx::Tx_Result::OK;
        const bool inBlock = !block.empty() && request->address >= blockBase &&
                             request->address + length <= blockBase + block.size();
        for (uint32_t i = 0; i < length && !fails; ++i) {
            uint8_t& stored = inBlock ? block[request->address - blockBase + i] : bytes[request->address + i];
            if (Access_::isRead) {
                record.data[i] = stored;
            } else {
                stored = record.data[i];
            }
        }
        if (inBlock && record.directWanted && !fails) {
            record.readStorage = block.data();
            record.writeStorage = block.data();
            record.granted = {blockBase, blockBase + block.size() - 1};
        }
        if (record.status != nullptr)
            for (uint32_t i = record.beatIndex; i < record.beats; ++i) record.status[i] = result.status;
        record.moveToBeat(record.beats);
        return result;
    }
    qfx::Tx_Result doRead(qfx::DownstreamRequest<qfx::AccessRead>* request) {
        return hole.contains(request->address) ? endInHole(request, holeRead_) : serve(request);
    }
    qfx::Tx_Result doWrite(qfx::DownstreamRequest<qfx::AccessWrite>* request) {
        return hole.contains(request->address) ? endInHole(request, holeWrite_) : serve(request);
    }

    HoleEnd<qfx::AccessRead> holeRead_{*this};
    HoleEnd<qfx::AccessWrite> holeWrite_{*this};
};

class SignalRecorder {
public:
    SignalRecorder() { loom::bindBehaviour<&SignalRecorder::setValue>(port.connector.setValue, this); }

    ZRK_TQB2_Tessel_Z44_UVO_NMS::Signal_45 port;
    std::vector<loom::SignalState> values;

private:
    void setValue(loom::SignalState state) { values.push_back(state); }
};

// A parent's control port that keeps the messages a component reports.
class ControlWithMessages {
public:
    ControlWithMessages() {
        loom::bindBehaviour<&ControlWithMessages::message>(port.connector.message, this);
    }

    loom::LOOMControlProtocol port;
    std::vector<std::pair<std::string, int>> messages;

private:
    void message(const std::string& text, int severity) { messages.emplace_back(text, severity); }
};

}  // namespace core_test
