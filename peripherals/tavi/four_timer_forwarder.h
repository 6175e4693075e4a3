// The four-timer block's access path: each accepted access of its window is
// decoded to one of four dual timers and passed on as a 32-bit access through
// that timer's transaction generator, with the incoming attribute record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "bus/master/transaction_generator.h"
#include "bus/records/transactions.h"
#include "bus/records/tx_result.h"
#include "peripherals/tavi/four_timer_window.h"

namespace loom::periph {

class FourTimerForwarder {
public:
    // Takes generator `timer` (owned from now on; it reaches dual timer
    // `timer`), releasing an earlier one.
    void attach(uint32_t timer, std::unique_ptr<qfx::TransactionGenerator> generator);
    // Releases every generator; accesses then answer the error result.
    void release();

    // Reads of 1, 2 or 4 bytes aligned to their size read the decoded 32-bit
    // register and answer its addressed bytes; writes of 4 bytes at a
    // multiple of 4 are passed on. Everything else, and an access that the
    // dual timer refuses, answers the error result.
    qfx::Tx_Result read(const qfx::ReadTransaction& tx);
    qfx::Tx_Result write(const qfx::WriteTransaction& tx);

private:
    // The generator of the route with the access's attribute record set
    // (the default record for an access without one), or null.
    qfx::TransactionGenerator* generatorFor(const FourTimerRoute& route, const qfx::TransactionBase& tx);

    std::array<std::unique_ptr<qfx::TransactionGenerator>, FOUR_TIMER_COUNT> generators_;
};

}  // namespace loom::periph
