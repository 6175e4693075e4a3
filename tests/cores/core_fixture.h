// Test parts around the processor core: a memory behind a slave bus port
// that records every access with its attributes (channels are not
// terminated, so each access arrives) and aborts chosen addresses, and a
// recorder of the values driven on a signal output.
#pragma once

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

private:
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
    qfx::Tx_Result doRead(qfx::DownstreamRequest<qfx::AccessRead>* request) { return serve(request); }
    qfx::Tx_Result doWrite(qfx::DownstreamRequest<qfx::AccessWrite>* request) { return serve(request); }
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
