// The base of objects that see every access of the routes a bus mapper
// decided through them (a bus logger, a protection controller's gating).
#pragma once

#include <cstdint>
#include <memory>

#include "bus/interconnect/channel_handler_base.h"
#include "bus/interconnect/remap_request.h"
#include "bus/records/request_record.h"
#include "bus/records/tx_result.h"

namespace qfx {

class RemapTransactionIntermediary {
public:
    // The channel handlers currently routing through the intermediary.
    struct private_state_t : ChannelHandlerBase::Observer {};

    RemapTransactionIntermediary() : private_state(std::make_unique<private_state_t>()) {}
    RemapTransactionIntermediary(const RemapTransactionIntermediary&) = delete;
    RemapTransactionIntermediary& operator=(const RemapTransactionIntermediary&) = delete;

    // Each access of a route: forward it through `context` or answer it.
    virtual Tx_Result handleRead(uint64_t address, RequestRecord* request,
                                 RemapContextTransactionGenerator* context) = 0;
    virtual Tx_Result handleWrite(uint64_t address, RequestRecord* request,
                                  RemapContextTransactionGenerator* context) = 0;
    // The route of `context` is complete and its channel gone.
    virtual void contextFinished(RemapContextTransactionGenerator* /*context*/) {}
    // Gives up every route that runs through the intermediary: their masters
    // ask their mappers again at the next access.
    virtual ~RemapTransactionIntermediary();

    // The list a mapper registers each new route's handler in.
    ChannelHandlerBase::Observer* handlerList() const { return private_state.get(); }

private:
    std::unique_ptr<private_state_t> private_state;
};

}  // namespace qfx
