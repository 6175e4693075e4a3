/*
 * Passes word accesses on to one of several timers, each reached through its own transaction
 * generator. read and write check the access, let fourTimerRoute choose timer and offset, and send
 * it with the caller's attributes. An access that breaks the rule, has no route, has no generator
 * or fails at the timer is answered with REFUSED_ACCESS.
 */
#include "peripherals/tavi/four_timer_forwarder.h"

#include "peripherals/common/access_rules.h"
#include "peripherals/common/register_lanes.h"

namespace loom::periph {

namespace {

constexpr AccessRule RULE = AccessRule::WordRegister;

bool isDebugAccess(const qfx::TransactionBase& tx) {
    return (tx.getAttributeFlags() & qfx::attr::DEBUG) != 0;
}

}  // namespace

// Takes ownership and destroys any generator attached earlier for the same timer.
void FourTimerForwarder::attach(uint32_t timer, std::unique_ptr<qfx::TransactionGenerator> generator) {
    generators_.at(timer) = std::move(generator);
}

// Accesses arriving afterwards find no generator and are refused.
void FourTimerForwarder::release() {
    for (auto& generator : generators_) generator.reset();
}

qfx::TransactionGenerator* FourTimerForwarder::generatorFor(const FourTimerRoute& route,
                                                            const qfx::TransactionBase& tx) {
    qfx::TransactionGenerator* generator = generators_[route.timer].get();
    if (generator == nullptr) return nullptr;
    // The generator keeps its stored channels while the record is unchanged.
    const qfx::TransactionAttributes* attributes = tx.getAttributes();
    // Set on every access, with defaults if the transaction has none, so that attributes of an
    // earlier access do not carry over.
    generator->setAttributes(attributes != nullptr ? *attributes : qfx::TransactionAttributes{});
    return generator;
}

qfx::Tx_Result FourTimerForwarder::read(const qfx::ReadTransaction& tx) {
    if (!acceptsRead(RULE, tx)) return REFUSED_ACCESS;
    const std::optional<FourTimerRoute> route = fourTimerRoute(tx.getAddress());
    if (!route) return REFUSED_ACCESS;
    qfx::TransactionGenerator* generator = generatorFor(*route, tx);
    uint32_t value = 0;
    if (generator == nullptr || !generator->read32(route->offset, &value, isDebugAccess(tx)))
        return REFUSED_ACCESS;
    // Reached only after the timer has answered; a refused read leaves the transaction's data
    // alone.
    answerRegisterRead(tx, value);
    return qfx::Tx_Result::OK;
}

qfx::Tx_Result FourTimerForwarder::write(const qfx::WriteTransaction& tx) {
    if (!acceptsWrite(RULE, tx)) return REFUSED_ACCESS;
    const std::optional<FourTimerRoute> route = fourTimerRoute(tx.getAddress());
    if (!route) return REFUSED_ACCESS;
    qfx::TransactionGenerator* generator = generatorFor(*route, tx);
    uint32_t value = writtenRegisterValue(tx);
    if (generator == nullptr || !generator->write32(route->offset, &value, isDebugAccess(tx)))
        return REFUSED_ACCESS;
    return qfx::Tx_Result::OK;
}

}  // namespace loom::periph
