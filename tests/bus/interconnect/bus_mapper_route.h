// A master's route into a bus mapper (a channel whose first handler sends
// each request through a bus port connected to one of the mapper's slave
// ports, as an upstream component would), and a mapper with its owner, its
// parent, an upstream master port and recording slaves around it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "bus/protocol/bus_ports.h"
#include "tests/bus/channel/channel_fixture.h"
#include "tests/bus/interconnect/bus_mapper_fixture.h"

namespace qfx::testing {

template <typename Access>
auto& requestBehaviour(Bus& port) {
    if constexpr (Access::isRead)
        return port.connector.doReadAccess;
    else
        return port.connector.doWriteAccess;
}

// A 4-byte single-beat record over `data`.
inline RequestRecord fourByteRecord(uint8_t* data) {
    RequestRecord record;
    record.data = data;
    record.beats = 1;
    record.setAccessWidth(4);
    return record;
}

template <typename Access>
struct MapperRoute {
    // `via` is connected to the mapper's slave port.
    explicit MapperRoute(Bus& via, const TransactionAttributes& key = TransactionAttributes{})
        : port(via),
          entry(
              [this](DownstreamRequest<Access>* request) { return requestBehaviour<Access>(port)(request); }),
          channel(Channel<Access>::create(&entry, key)) {}
    ~MapperRoute() { channel->release(); }
    MapperRoute(const MapperRoute&) = delete;
    MapperRoute& operator=(const MapperRoute&) = delete;

    // Through the channel's forwarding, as a master accesses.
    Tx_Result access(uint64_t address, RequestRecord& record) { return forwardAt(channel, address, record); }
    // Straight into the mapper: the request comes back as the mapper left it.
    Tx_Result enter(uint64_t address, RequestRecord& record) {
        DownstreamRequest<Access> request{address, &record, channel, 0};
        return requestBehaviour<Access>(port)(&request);
    }

    Bus& port;
    FakeHandler<Access> entry;
    Channel<Access>* channel;
};

// Slave port 0 is driven by `upstream`; the first `connected` master ports
// lead to recording slaves.
template <uint32_t N, uint32_t M>
struct MapperRig {
    explicit MapperRig(const loom::Params& params = {}, MapperOwner::Hooks hooks = {}, uint32_t connected = M)
        : mapper(makeMapper<N, M>(params)),
          owner(*mapper, hooks),
          parent(*mapper),
          upstream(mapper->slavePort(0)) {
        for (uint32_t j = 0; j < connected; ++j) slaves.emplace_back(mapper->masterPort(j));
    }

    template <typename Access>
    MapperRoute<Access> route(const TransactionAttributes& key = TransactionAttributes{}) {
        return MapperRoute<Access>(upstream.port, key);
    }

    std::unique_ptr<QFXBusMapper<N, M>> mapper;
    MapperOwner owner;
    MapperParent parent;
    MapperUpstream upstream;
    std::deque<MapperDownstream> slaves;
};

}  // namespace qfx::testing
