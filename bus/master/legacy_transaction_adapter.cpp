/*
 * Takes the read, write and debug transactions arriving at a slave port and issues each one again,
 * through a bus master of its own, into the request behaviours of the same port. The four bound
 * entries differ only in the template flags they pass to reissue(), which copies the attributes
 * and describes the same buffers to the master. bindBehaviours() has to run before the connector
 * can reach these entries.
 */
#include "bus/master/legacy_transaction_adapter.h"

#include <utility>

#include "framework/connect/behaviour_binding.h"

namespace qfx {

namespace {

// Handed to the master port once it exists.
constexpr uint32_t kAdapterGeneratorValue = 1000;

}  // namespace

LegacyTransactionAdapter::LegacyTransactionAdapter(Bus& slavePort, std::string instanceName,
                                                   loom::Component& owner)
    : port_(slavePort), name_(std::move(instanceName)), owner_(owner) {}

LegacyTransactionAdapter::~LegacyTransactionAdapter() = default;

void LegacyTransactionAdapter::bindBehaviours() {
    auto& c = port_.connector;
    loom::bindBehaviour<&LegacyTransactionAdapter::read>(c.read, this);
    loom::bindBehaviour<&LegacyTransactionAdapter::write>(c.write, this);
    loom::bindBehaviour<&LegacyTransactionAdapter::debugRead>(c.debugRead, this);
    loom::bindBehaviour<&LegacyTransactionAdapter::debugWrite>(c.debugWrite, this);
}

Tx_Result LegacyTransactionAdapter::read(ReadTransaction tx) {
    return reissue<false, false>(tx);
}

Tx_Result LegacyTransactionAdapter::write(WriteTransaction tx) {
    return reissue<true, false>(tx);
}

Tx_Result LegacyTransactionAdapter::debugRead(ReadTransaction tx) {
    return reissue<false, true>(tx);
}

Tx_Result LegacyTransactionAdapter::debugWrite(WriteTransaction tx) {
    return reissue<true, true>(tx);
}

qfxbusmaster_t& LegacyTransactionAdapter::master() {
    // The master is built by the first transaction and reused by later ones.
    if (master_) return *master_;
    master_ = std::make_unique<qfxbusmaster_t>();
    master_->initialise(0, name_, &owner_, nullptr);
    // Straight into the slave port's own request behaviours, past whatever
    // the slave port is bound to.
    master_->connector.doReadAccess.bindTo(&port_.connector.doReadAccess);
    master_->connector.doWriteAccess.bindTo(&port_.connector.doWriteAccess);
    master_->setGeneratorValue(kAdapterGeneratorValue);
    return *master_;
}

template <bool IsWrite, bool IsDebug>
Tx_Result LegacyTransactionAdapter::reissue(const TransactionBase& tx) {
    TransactionAttributes attributes =
        tx.getAttributes() != nullptr ? *tx.getAttributes() : TransactionAttributes{};
    // The entry that was called decides about debug, not the incoming flags: a transaction that
    // carries DEBUG but arrives through read() goes out as a normal access. The flags are changed
    // on a copy, so the sender's record stays as it was.
    attributes.flags &= ~(attr::DEBUG | attr::DEBUG_COMPANION);
    if (IsDebug) attributes.flags |= attr::DEBUG;

    RequestRecord& request = *tx.getRequest();
    RequestContext context;
    AccessDescriptor descriptor;
    descriptor.size = request.size;
    descriptor.data = request.data;
    descriptor.beats = request.beats;
    descriptor.status = request.status;
    descriptor.tags = request.tagBuffer;

    const Tx_Result result = IsWrite ? master().write(&attributes, &context, tx.getAddress(), descriptor)
                                     : master().read(&attributes, &context, tx.getAddress(), descriptor);
    // The master works from the descriptor, so the original request is moved past its last beat
    // here, whatever the result: with 4 beats it ends at beat 4.
    request.moveToBeat(request.beats);
    return result;
}

}  // namespace qfx
