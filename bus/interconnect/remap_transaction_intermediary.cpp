/*
 * Destroying an intermediary first notifies each listed handler while their list still exists.
 */
#include "bus/interconnect/remap_transaction_intermediary.h"

namespace qfx {

RemapTransactionIntermediary::~RemapTransactionIntermediary() {
    private_state->forEachHandler([](ChannelHandlerBase* handler) { handler->observerDestroyed(); });
}

}  // namespace qfx
