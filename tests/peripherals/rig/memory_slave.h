// A memory for the component's master ports: a bus slave whose device
// serves bytes the script fills and checks, records every access, and
// answers with the error result inside a chosen address range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bus/slave/bus_slave.h"

namespace periph_rig {

struct SlaveAccess {
    bool write = false;
    uint64_t address = 0;
    uint32_t size = 0;  // bytes per beat
    uint32_t flags = 0;
    uint32_t masterId = 0;
    uint32_t userFlags = 0;  // the low 32 bits of the attributes' user value
};

class MemorySlave {
public:
    MemorySlave(const std::string& name, uint64_t size);

    // The slave's bus port, for the component's master port to bind to.
    loom::Port* busPort() { return &slave_.busPort(); }

    // Accesses touching [first, last] answer the error result and move no data.
    void failRange(uint64_t first, uint64_t last);

    std::vector<uint8_t> bytes;
    std::vector<SlaveAccess> accesses;

private:
    qfx::Tx_Result read(qfx::ReadTransaction tx);
    qfx::Tx_Result write(qfx::WriteTransaction tx);
    // Records the access; true when it may move data.
    bool admit(bool write, const qfx::TransactionBase& tx);

    qfx::BusSlave slave_;
    qfx::Device device_;
    uint64_t failFirst_ = 1;
    uint64_t failLast_ = 0;  // empty while first > last
};

}  // namespace periph_rig
