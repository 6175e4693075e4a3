// Each form of a random-context read or write pair defaults to the other, so
// that a generator overriding one form of each pair serves both.
#include "bus/master/random_context_transaction_generator.h"

namespace qfx {

// The flag forms work on their own copy of the descriptor: the outcome
// leaves only through `granted`.
Tx_Result RandomContextTransactionGenerator::read(const TransactionAttributes* attributes,
                                                  RequestContext* context, uint64_t address,
                                                  AccessDescriptor descriptor, uint8_t* granted) {
    const Tx_Result result = read(attributes, context, address, descriptor);
    if (granted != nullptr) *granted = descriptor.granted;
    return result;
}

Tx_Result RandomContextTransactionGenerator::read(const TransactionAttributes* attributes,
                                                  RequestContext* context, uint64_t address,
                                                  AccessDescriptor& descriptor) {
    return read(attributes, context, address, descriptor, &descriptor.granted);
}

Tx_Result RandomContextTransactionGenerator::write(const TransactionAttributes* attributes,
                                                   RequestContext* context, uint64_t address,
                                                   AccessDescriptor descriptor, uint8_t* granted) {
    const Tx_Result result = write(attributes, context, address, descriptor);
    if (granted != nullptr) *granted = descriptor.granted;
    return result;
}

Tx_Result RandomContextTransactionGenerator::write(const TransactionAttributes* attributes,
                                                   RequestContext* context, uint64_t address,
                                                   AccessDescriptor& descriptor) {
    return write(attributes, context, address, descriptor, &descriptor.granted);
}

}  // namespace qfx
