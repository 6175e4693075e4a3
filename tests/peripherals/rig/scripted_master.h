// A bus master bound to one register window of the component under test,
// issuing the script's reads and writes and checking their results.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bus/master/bus_master_factory.h"
#include "bus/master/random_context_transaction_generator.h"

namespace periph_rig {

// Attribute flags of a scripted access.
enum AccessFlags : uint32_t {
    PRIVILEGED = 1u << 0,
    NON_SECURE = 1u << 1,
    DEBUG = 1u << 2,
};

struct Access {
    uint64_t address = 0;
    uint32_t size = 4;  // bytes per beat: 1, 2, 4 or 8
    uint32_t beats = 1;
    uint32_t flags = 0;  // AccessFlags
    uint32_t masterId = 0;
    uint32_t userFlags = 0;  // the low 32 bits of the attributes' user value
};

class ScriptedMaster {
public:
    // A master named `name`, bound to `slavePort` (the component's bus port).
    ScriptedMaster(const std::string& name, loom::Port* slavePort);

    // The access's result and its bytes (beats x size; none on failure).
    qfx::Tx_Result read(const Access& access, std::vector<uint8_t>& bytes);
    qfx::Tx_Result write(const Access& access, const std::vector<uint8_t>& bytes);

    // Single-beat little-endian words, checked against the expected result
    // and (for reads) value; `step` names the check.
    uint64_t readChecked(const std::string& step, const Access& access, uint64_t expected,
                         qfx::Tx_Result result = qfx::Tx_Result::OK);
    void writeChecked(const std::string& step, const Access& access, uint64_t value,
                      qfx::Tx_Result result = qfx::Tx_Result::OK);

private:
    qfx::TransactionAttributes attributesOf(const Access& access) const;
    qfx::AccessDescriptor descriptorOf(const Access& access, uint8_t* data) const;

    qfx::BusMasterImpl master_;
    std::unique_ptr<qfx::RandomContextTransactionGenerator> generator_;
    qfx::RequestContext context_;
};

}  // namespace periph_rig
