// A slave bus port with nothing behind it: every access that arrives, as a
// transaction or as a channel request, is answered ABORT, counted, and its
// address kept. Channels end at the port's own end points, so a master's
// later accesses to the same page come straight back here to be counted.
#pragma once

#include "bus/interconnect/aborting_request_endpoint.h"
#include "bus/protocol/bus_ports.h"
#include "bus/records/transactions.h"

#include <cstdint>

namespace velk {

class AbortingSlavePort : public qfx::Bus {
public:
    AbortingSlavePort();

    uint64_t accesses() const { return accesses_; }
    uint64_t lastAddress() const { return lastAddress_; }

private:
    template <typename Access>
    class CountingEndpoint : public qfx::AbortingDownStreamRequestEndpoint<Access> {
    public:
        explicit CountingEndpoint(AbortingSlavePort& port) : port_(port) {}
        qfx::Tx_Result handleRequest(qfx::DownstreamRequest<Access>* request) override {
            port_.count(request->address);
            return qfx::AbortingDownStreamRequestEndpoint<Access>::handleRequest(request);
        }
        // Each request is counted: none may be taken for another.
        bool failsEveryRequestAlike(const qfx::TransactionAttributes& /*key*/) const override {
            return false;
        }

    private:
        AbortingSlavePort& port_;
    };

    qfx::Tx_Result abortRead(qfx::ReadTransaction tx) { return count(tx.getAddress()); }
    qfx::Tx_Result abortWrite(qfx::WriteTransaction tx) { return count(tx.getAddress()); }
    qfx::Tx_Result readRequest(qfx::DownstreamRequest<qfx::AccessRead>* request) {
        return readEnd_.terminateChannel(request);
    }
    qfx::Tx_Result writeRequest(qfx::DownstreamRequest<qfx::AccessWrite>* request) {
        return writeEnd_.terminateChannel(request);
    }
    qfx::Tx_Result count(uint64_t address);

    uint64_t accesses_ = 0;
    uint64_t lastAddress_ = 0;
    CountingEndpoint<qfx::AccessRead> readEnd_{*this};
    CountingEndpoint<qfx::AccessWrite> writeEnd_{*this};
};

}  // namespace velk
