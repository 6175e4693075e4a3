// The generator factory parts of the bus master: each hands out one kind of
// transaction generator through the control port, keeps every generator it
// made (deleting those still alive when it goes) and counts the master's
// resets into the channels. Each part is a complete bus master on its own;
// BusMasterImpl (bus_master_factory.h) combines the three.
#pragma once

#include <cstdint>
#include <string>

#include "bus/master/bus_master.h"
#include "bus/master/random_context_transaction_generator.h"
#include "bus/master/streaming_transaction_generator.h"
#include "bus/master/transaction_generator.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/connect/fixed_vector.h"

namespace qfx {

template <class G>
class TransactionGeneratorFactory : public virtual BusMaster {
public:
    // A new generator, listed; the caller owns it.
    virtual G* create() = 0;
    // Deletes the generators still listed, the last first.
    ~TransactionGeneratorFactory() override {
        while (G* generator = generators.takeLast()) delete generator;
    }

    // Called by a generator's destructor: during a walk its slot only
    // empties, else the last generator moves into it. Generators keep a
    // pointer to this base, which outlives the derived part.
    void forget(G* generator) { generators.removeFirst(generator); }
    // Calls visit(G*) on every listed generator; a generator deleted meanwhile
    // leaves an empty slot that the walk skips.
    template <class Visit>
    void forEachGenerator(Visit&& visit) {
        generators.forEach(visit);
    }
    std::size_t generatorCount() const { return generators.size(); }

protected:
    TransactionGeneratorFactory() {
        loom::bindBehaviour<&TransactionGeneratorFactory::onResetSignal>(resetSignal.connector.setValue,
                                                                         this);
        loom::bindBehaviour<&TransactionGeneratorFactory::onControlReset>(masterControl.connector.reset,
                                                                          this);
    }

    void remember(G* generator) { generators.push_back(generator); }

    loom::FixedVector<G*, 4> generators;
    uint8_t resetEdge = 0;  // the last state was 0

private:
    void onControlReset() { channelBusMaster.countMasterReset(); }
    // A non-zero state counts only after a 0.
    void onResetSignal(loom::SignalState state) {
        const bool wasZero = resetEdge != 0;
        resetEdge = state == loom::SignalState(0);
        if (!resetEdge && wasZero) onControlReset();
    }
};

class LegacyTransactionGeneratorFactory : public TransactionGeneratorFactory<TransactionGenerator> {
public:
    LegacyTransactionGeneratorFactory(const std::string& name, loom::SimulationEngine* context)
        : BusMaster(name, context) {
        loom::bindBehaviour<&LegacyTransactionGeneratorFactory::createTransactionGenerator>(
            masterControl.connector.createTransactionGenerator, this);
    }
    TransactionGenerator* create() override { return createTransactionGenerator(); }
    // legacy_generator.cpp
    TransactionGenerator* createTransactionGenerator();
};

class StreamingTransactionGeneratorFactory
    : public TransactionGeneratorFactory<StreamingTransactionGenerator> {
public:
    StreamingTransactionGeneratorFactory(const std::string& name, loom::SimulationEngine* context)
        : BusMaster(name, context) {
        loom::bindBehaviour<&StreamingTransactionGeneratorFactory::createStreamingTransactionGenerator>(
            masterControl.connector.createStreamingTransactionGenerator, this);
    }
    StreamingTransactionGenerator* create() override { return createStreamingTransactionGenerator(); }
    // streaming_generator.cpp
    StreamingTransactionGenerator* createStreamingTransactionGenerator();
};

class RandomContextTransactionGeneratorFactory
    : public TransactionGeneratorFactory<RandomContextTransactionGenerator> {
public:
    RandomContextTransactionGeneratorFactory(const std::string& name, loom::SimulationEngine* context)
        : BusMaster(name, context) {
        loom::bindBehaviour<
            &RandomContextTransactionGeneratorFactory::createRandomContextTransactionGenerator>(
            masterControl.connector.createRandomContextTransactionGenerator, this);
    }
    RandomContextTransactionGenerator* create() override { return createRandomContextTransactionGenerator(); }
    // random_context_generator.cpp
    RandomContextTransactionGenerator* createRandomContextTransactionGenerator();
};

}  // namespace qfx
